// The DNC stream: a part program fed to the NC block by block while it machines, each block
// offered again until the NC's state says it has taken it. Shared by the window's worker, its
// test run and the command-line tool; the window's parts come in as hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "dnc/nc_state.h"
#include "dnc/part_program.h"
#include "fileservice/file_service.h"

namespace ncferry::dnc {

using protocol::ResultCode;

inline constexpr std::string_view kDncRunCommand = "%NetDNCRun";
inline constexpr std::int32_t kDncRetries = 1800;
inline constexpr std::size_t kDncBlockBufferSize = 1020;
inline constexpr std::string_view kDncRunningText = "DNC文件加工数据传输中...... ==>按停止终止传输";
inline constexpr std::string_view kDncTestRunningText = "DNC文件加工数据传输中...... ==>按Esc键终止传输";
inline constexpr std::string_view kDncStoppedText = "DNC数据传异常终止";
inline constexpr std::string_view kFileMissingText = "此文件不存在!!!!";
inline constexpr std::string_view kFileErrorCaption = "文件操作错误";
inline constexpr std::string_view kFileUnreadableText = "Part program could not be read to its end";
inline constexpr std::string_view kFileChangedText = "Part program was changed while it was sent";
inline constexpr std::string_view kFileTooLargeText = "Part program is too large for the NC (2 GiB at most)";
inline constexpr std::string_view kCloseAnywayCaption = "DNC";
inline constexpr std::string_view kCloseAnywayText =
    "The NC has not taken the abort block of the DNC run yet.\n\n"
    "OK: close anyway (the NC keeps what it has received).\n"
    "Cancel: keep waiting.";
inline constexpr std::string_view kNoThreadText = "The DNC run could not start: no thread for it";

// "下位机出现异常状态 异常代码:%d" with the code in signed decimal.
std::string AbnormalText(std::int32_t code);

// Block 0 sends the header (count and size of `totalSize`, the run command in the name field);
// block k > 0 sends `length` bytes of `data` and, after result 0, leaves the reply's state bytes
// in `data` and their number (0 or less: none) in `length`. A negative block sends nothing.
ResultCode DncBlockExchange(fileservice::FileService& service, std::uint8_t deviceId,
                            std::int32_t totalSize, std::int32_t blockNumber, std::int32_t& length,
                            std::span<std::uint8_t, kDncBlockBufferSize> data);

struct DncHooks {
    std::function<bool()> stopRequested;              // polled before a block and after a refusal
    std::function<void(std::string_view)> echo;       // each block's text, up to its first zero
    std::function<void(std::int64_t)> progressStart;  // maximum = TotalSize, step 246
    std::function<void()> progressStep;
    std::function<void()> progressFull;
    std::function<void()> beforeAttempt;
    std::function<void()> afterTaken;
    std::function<void()> stoppedWhileRefused;  // shows kDncStoppedText
    // Polled while a stopped run offers its abort block to an NC that does not take it:
    // true gives up on the NC (the window closes anyway); the NC keeps what it has.
    std::function<bool()> abandonRequested;
};

struct DncOptions {
    bool replaceLeadingPercent = true;  // the worker sends a leading "%" as CR
    bool endWhenStoppedRefused = false;  // the test run ends there instead of offering the abort
};

enum class DncEnd {
    Completed,       // loop ran to its end (also after a taken abort block)
    ExchangeFailed,  // code holds the exchange's result
    Abnormal,        // abnormalCode holds the NC's code
    StoppedRefused,  // the test run's stop after a refusal
    ReadError,       // the file could not be read on, or changed; the NC was sent the abort block
    TooLarge,        // more bytes than the protocol's 32-bit size can announce
    Abandoned,       // a stopped run given up while the NC would not take its abort block
};

struct DncOutcome {
    DncEnd end = DncEnd::Completed;
    ResultCode code = 0;
    std::int32_t abnormalCode = 0;
    std::int64_t blocksSent = 0;  // data-block attempts, offers again included
    bool aborted = false;         // the abort block went out (a stop came before the end)
    std::int64_t bytesTaken = 0;  // of the file, in blocks the NC took
    bool fileChanged = false;     // a ReadError because the file was written to meanwhile
};

// What a ReadError says.
inline std::string_view ReadErrorText(const DncOutcome& out) {
    return out.fileChanged ? kFileChangedText : kFileUnreadableText;
}

DncOutcome StreamDnc(fileservice::FileService& service, NCStateRecord& state,
                     std::uint8_t deviceId, PartProgramFile& file, const DncHooks& hooks,
                     const DncOptions& options);

// The state query: a block read of "%SystemInfoState" into the record from its start.
// `received` (when given) counts the bytes that arrived.
ResultCode QueryNCState(fileservice::FileService& service, std::uint8_t deviceId,
                        NCStateRecord& state, std::size_t* received = nullptr);

}  // namespace ncferry::dnc
