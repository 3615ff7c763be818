/*
 * Turns a result code into English advice and joins it to the file's path and the protocol's own
 * status text. NcFailureText builds the whole line and calls EnglishCause for the part in
 * parentheses. EnglishCause first settles whether the NC itself sent the code, then looks it up by
 * value, and last falls back on a range of codes. Nothing is kept between calls.
 */
#include "cli/messages.h"

namespace ncferry::cli {

std::string EnglishCause(protocol::ResultCode code) {
    using namespace protocol::result;
    // The workstation's own range and 0xff, sent by the NC as its reason for refusing.
    if (code.ByNc() && ((code >= kBadStartSign && code <= 0xDF && code != kExceptionWithoutCode) ||
                        code == kNoReply)) {
        // This has to come before the switch, where the same numbers carry the tool's own
        // diagnosis: a mismatch code sent by the NC would otherwise have the user checking the
        // cable. A code such as 0xE2 lies above 0xDF, so it reaches the switch whoever raised it.
        return "the NC refused the request with a code of its own";
    }
    switch (code) {
        case kOk: return {};
        case 0x01: return "the NC does not know this request";
        case 0x02: return "the NC refused the device ID";
        case 0x03: return "the NC refused the request's data: a name or path it cannot take";
        case 0x04:
            return "the NC could not carry it out: the name may exist already, be missing, or "
                   "the directory not be empty";
        case 0x05: return "the NC is still carrying out an earlier operation";
        case 0x06: return "the NC is busy; try again when it is idle";
        case 0x08: return "the NC found the file data corrupt on arrival";
        case kLrcMismatch:
        case kExceptionLrcMismatch:
            return "replies arrived corrupt (checksum): check the cable and the line speed";
        case kWrongDeviceId:
            return "a reply came from another device ID: check --id and the wiring";
        case kEchoMismatch:
            return "every reply answered an earlier request: the NC is late or another program "
                   "talks to it";
        case 0xAB: return "the NC's transfer header contradicts itself";
        case 0xAC:
            return "the NC sent, or announced, more data than the tool takes (a listing of "
                   "over 64 MiB, or more than its header said)";
        case kExceptionWithoutCode: return "the NC refused without giving a reason";
        case 0xE0: return "the NC found the request frame faulty";
        case 0xE1: return "the NC left the operation undecided";
        case 0xE2: return "no such file or directory on the NC";
        case 0xFC: return "the NC stopped the DNC run";
        case 0xFD: return "the NC reported an error during the DNC run";
        case 0xFE: return "the NC cannot take DNC data now";
        case kNoReply:
            return "no reply from the NC: check that it is on, its address or port, the "
                   "cable, the line speed and the device ID";
        default: break;
    }
    // A code of this range that has its own case has returned by now, so this text serves only the
    // rest.
    if (code >= kBadStartSign && code <= kWrongFunction) {
        return "replies arrived garbled: check the line speed, the cable and the device ID";
    }
    return "a status this tool does not know";
}

std::string NcFailureText(const std::string& path, protocol::ResultCode code) {
    std::string text = path.empty() ? std::string() : path + ": ";
    text += protocol::ResultText(code);
    // Success has an empty cause, and so gets no empty parentheses.
    if (const std::string cause = EnglishCause(code); !cause.empty()) text += " (" + cause + ")";
    return text;
}

}  // namespace ncferry::cli
