// Texts of the main window's browse, transfer, delete and create operations (UTF-8 here; the
// window shows them as they are).
#pragma once

#include <string_view>

namespace ncferry::app {

// Status panel 1 while a transfer runs.
inline constexpr std::string_view kTransferText = "数据传输中...... ==>按Esc键终止传输";

// Reading a file: the question (the remote path follows it) and its caption.
inline constexpr std::string_view kReadQuestion = "确定读取远程文件吗？：";
inline constexpr std::string_view kReadCaption = "读远程文件？";

// Sending a local file that cannot be opened or read.
inline constexpr std::string_view kFileMissingText = "此文件不存在!!!!";
inline constexpr std::string_view kFileErrorCaption = "文件操作错误";

// Sending the text of the memo.
inline constexpr std::string_view kEmptyMemoText = "下载文件不能为空!!!";
inline constexpr std::string_view kNoFileNameText = "文件名不能为空!!!";

// Deleting and creating.
inline constexpr std::string_view kDeleteFileQuestion = "确定删除该远程文件吗";
inline constexpr std::string_view kDeleteFileCaption = "删除远程文件？";
inline constexpr std::string_view kCreateDirQuestion = "Create NC Dir?";
inline constexpr std::string_view kCreateDirCaption = "Create Dir？";
inline constexpr std::string_view kDeleteDirQuestion = "Delete NC Dir?";
inline constexpr std::string_view kDeleteDirCaption = "Delete Dir？";

// Refusals of our own: the NC's texts live in 100- and 256-byte buffers, and names typed here
// must be writable in its code page. Each follows the offending name or path.
inline constexpr std::string_view kLongNameText = ": longer than the NC's 99 characters";
inline constexpr std::string_view kLongDirText = ": longer than the NC's 255 characters";
inline constexpr std::string_view kNotGbkText =
    ": holds characters that code page 936 cannot store";
inline constexpr std::string_view kMemoNotGbkText =
    "The text holds characters that code page 936 cannot store; nothing was sent.";

// A read that brought another number of bytes than the NC announced.
inline constexpr std::string_view kShortReadText = "Read incomplete: %1 of %2 bytes arrived";

}  // namespace ncferry::app
