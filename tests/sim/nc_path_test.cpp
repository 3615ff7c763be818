/*
 * Tests how path text with backslashes is turned into an NcPath, a list of checked name
 * components. Accepted paths are compared component by component through Joined; refused ones must
 * fail both as a file and as a directory. The last tests cover what sets the parsers apart: the
 * root, a trailing backslash and the extension, which only a file may have.
 */
#include "sim/nc_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ncferry::sim {
namespace {

// Joins with "/" because a backslash can be the second byte of a GBK character, so the output
// shows where the components were really split. A path without components, the root, gives "/".
std::string Joined(const NcPath& path) {
    std::string out;
    for (const NcName& part : path.Parts()) out += "/" + std::string(part.View());
    return out.empty() ? "/" : out;
}

struct GoodPath {
    const char* name;
    std::string text;
    // Chooses the parser: ParseFilePath if true, otherwise ParseDirPath.
    bool file;
    std::string components;  // joined with "/"
    friend void PrintTo(const GoodPath& c, std::ostream* os) { *os << c.name; }
};

class GoodPaths : public ::testing::TestWithParam<GoodPath> {};

TEST_P(GoodPaths, ParseToTheirComponents) {
    const auto& c = GetParam();
    NcPath path;
    ASSERT_TRUE(c.file ? ParseFilePath(c.text, path) : ParseDirPath(c.text, path));
    EXPECT_EQ(Joined(path), c.components);
}

// The literal "\\\xD5\x5C" "A.NC" is in two pieces because a hex escape takes every hex digit that
// follows, so a directly adjoining "A" would be read as part of it.
INSTANTIATE_TEST_SUITE_P(
    NcPath, GoodPaths,
    ::testing::Values(GoodPath{"Root", "\\", false, "/"},
                      GoodPath{"DirWithSlash", "\\PRG\\", false, "/PRG"},
                      GoodPath{"DirWithoutSlash", "\\PRG", false, "/PRG"},
                      GoodPath{"Nested", "\\PRG\\SUB\\", false, "/PRG/SUB"},
                      GoodPath{"File", "\\PRG\\DROPGLUE.CNC", true, "/PRG/DROPGLUE.CNC"},
                      GoodPath{"LongestName", "\\ABCDEFGH.ABCDE", true, "/ABCDEFGH.ABCDE"},
                      GoodPath{"NoExtension", "\\README", true, "/README"},
                      GoodPath{"TrailingPointIsNoExtension", "\\README.", true, "/README"},
                      GoodPath{"EightBitName", "\\\xB3\xCC\xD0\xF2.NC", true,
                               "/\xB3\xCC\xD0\xF2.NC"},
                      // GBK characters whose second byte is a backslash or "|": 誠 D5 5C, 運 DF 5C.
                      GoodPath{"GbkBackslashByte", "\\\xD5\x5C" "A.NC", true, "/\xD5\x5C" "A.NC"},
                      GoodPath{"GbkBackslashDir", "\\\xDF\x5C\\\xD5\x7C.NC", true,
                               "/\xDF\x5C/\xD5\x7C.NC"},
                      GoodPath{"GbkBackslashDirSlash", "\\\xDF\x5C\\", false, "/\xDF\x5C"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every one of these could reach outside the root or cannot stand in a directory record.
struct BadPath {
    const char* name;
    std::string text;
    friend void PrintTo(const BadPath& c, std::ostream* os) { *os << c.name; }
};

// A case belongs here only if it is bad under both readings. "\PRG.OLD" alone would not do,
// because it is a valid file path; it is refused only as a directory.
class BadPaths : public ::testing::TestWithParam<BadPath> {};

TEST_P(BadPaths, AreRefusedAsFileAndAsDirectory) {
    NcPath path;
    EXPECT_FALSE(ParseFilePath(GetParam().text, path));
    EXPECT_FALSE(ParseSubdirPath(GetParam().text, path));
}

// Repeats "\A", a valid component, so that the number of levels is the only thing wrong with the
// result.
std::string Deep(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "\\A";
    return text;
}

std::vector<BadPath> BadPathCases() {
    std::vector<BadPath> cases{
        {"Empty", ""},
        {"Parent", "\\.."},
        {"ParentInside", "\\PRG\\..\\..\\etc\\passwd"},
        {"Current", "\\.\\A.CNC"},
        {"Relative", "PRG\\A.CNC"},
        {"HostAbsolute", "/etc/passwd"},
        {"SlashInside", "\\PRG/..\\A.CNC"},
        {"DriveLetter", "C:\\A.CNC"},
        {"DriveInside", "\\C:\\A.CNC"},
        {"UncShare", "\\\\server\\share"},
        {"EmptyComponent", "\\PRG\\\\A.CNC"},
        {"DoubleSlashOnly", "\\\\"},
        {"TenByteName", "\\ABCDEFGHIJ.CNC"},
        {"SevenByteExtension", "\\A.ABCDEFG"},
        {"TwoPoints", "\\A.B.C"},
        {"Hidden", "\\.HIDDEN"},
        {"ControlByte", "\\A\x01.CNC"},
        {"Wildcard", "\\*.CNC"},
        {"DirectoryWithExtension", "\\PRG.OLD\\A.CNC"},
        {"TooDeep", Deep(33)},
    };
    // The length is given because a string built from the bare literal would end at the zero byte.
    // Cut there, the second text would be the valid path "\PRG\A.CNC", so the parser has to look
    // at all 16 bytes.
    cases.push_back({"Nul", std::string("\\A\0B.CNC", 8)});
    cases.push_back({"NulAfterName", std::string("\\PRG\\A.CNC\0\\..\\X", 16)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(NcPath, BadPaths, ::testing::ValuesIn(BadPathCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NcPath, RootIsADirectoryButNotASubdirectoryOrAFile) {
    NcPath path;
    // Only ParseDirPath takes the root. ParseSubdirPath wants at least one component, and a file
    // path may not end in a backslash.
    EXPECT_TRUE(ParseDirPath("\\", path));
    EXPECT_EQ(path.depth, 0);
    EXPECT_FALSE(ParseSubdirPath("\\", path));
    EXPECT_FALSE(ParseFilePath("\\", path));
    EXPECT_FALSE(ParseFilePath("\\PRG\\", path));
}

TEST(NcPath, NameAndExtensionSplitAtThePoint) {
    NcName name;
    ASSERT_TRUE(ParseNcName("DROPGLUE.CNC", NameKind::File, name));
    EXPECT_EQ(name.Name(), "DROPGLUE");
    EXPECT_EQ(name.Extension(), "CNC");
    EXPECT_STREQ(name.CStr(), "DROPGLUE.CNC");
    // The same form of text would pass as a file; it is NameKind::Directory that rules out the
    // extension.
    EXPECT_FALSE(ParseNcName("SUB.DIR", NameKind::Directory, name));
}

}  // namespace
}  // namespace ncferry::sim
