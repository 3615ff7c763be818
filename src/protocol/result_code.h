// Result codes of protocol operations and the texts the window and the tool show for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ncferry::protocol {

// A result code, and whether the NC itself sent it as the code of an exception reply. The NC
// may refuse with any byte, those of the workstation's own range included, so the byte alone
// cannot tell an NC that refused from a link that failed; scripts must be able to. Converts to
// and from the byte, so comparisons and texts work on the byte as before.
class ResultCode {
  public:
    constexpr ResultCode() = default;
    constexpr ResultCode(std::uint8_t value) : value_(value) {}  // NOLINT: the byte as it was
    // The code of a valid exception reply from the NC.
    static constexpr ResultCode Refusal(std::uint8_t code) {
        ResultCode r(code);
        r.byNc_ = true;
        return r;
    }
    constexpr operator std::uint8_t() const { return value_; }  // NOLINT
    // The NC sent this code in an exception reply (else the workstation found it).
    constexpr bool ByNc() const { return byNc_; }

  private:
    std::uint8_t value_ = 0;
    bool byNc_ = false;
};

namespace result {
inline constexpr ResultCode kOk = 0x00;
inline constexpr ResultCode kRequestTooLong = 0x03;
inline constexpr ResultCode kBadStartSign = 0xA0;
inline constexpr ResultCode kWrongDeviceId = 0xA1;
inline constexpr ResultCode kBodyTooLong = 0xA2;
inline constexpr ResultCode kLrcMismatch = 0xA3;
inline constexpr ResultCode kNoCr = 0xA4;
inline constexpr ResultCode kNoLf = 0xA5;
inline constexpr ResultCode kExceptionLrcMismatch = 0xA6;
inline constexpr ResultCode kExceptionNoCr = 0xA7;
inline constexpr ResultCode kExceptionNoLf = 0xA8;
inline constexpr ResultCode kWrongFunction = 0xA9;
// Codes of the workstation's own (0xAA..0xDF, a range the NC never uses).
// Every valid reply of the attempts echoed another block number than the request's: late or
// repeated replies to something else.
inline constexpr ResultCode kEchoMismatch = 0xAA;
// The NC refused with an exception reply whose code is 0; a refusal all the same.
inline constexpr ResultCode kExceptionWithoutCode = 0xAD;
inline constexpr ResultCode kNoReply = 0xFF;
}  // namespace result

// Row of the result text table for a code ("0x06,Device Busy Cannot Operation", "0x09", or
// empty for the rows that carry nothing).
std::string_view ResultTableRow(ResultCode code);

// The status line for a code: "Operation Successful", "%s 代码%x" or "通信异常 代码%x".
std::string ResultText(ResultCode code);

}  // namespace ncferry::protocol
