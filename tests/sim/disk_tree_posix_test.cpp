// The NC's root on disk: whatever the folder holds (links out of it, pipes, names the NC
// cannot have), nothing the NC is asked reaches or changes anything outside.
#include "sim/disk_tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "sim/block_client.h"
#include "sim/exception_codes.h"
#include "sim/nc_device.h"
#include "sim/temp_dir.h"

namespace ncferry::sim {
namespace {

namespace fs = std::filesystem;
using testing::BlockClient;
using testing::Bytes;
using testing::Pattern;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Puts a simulated NC on a root folder that holds a link to an outside folder, a link to an
// outside file, a pipe and names the NC cannot have. Requests go through the block client straight
// into the device, and the tests then look at the real folders.
class DiskConfinement : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(root_);
        fs::create_directory(outside_);
        fs::create_directory(root_ + "/PRG");
        WriteFile(outside_ + "/SECRET.TXT", "secret");
        fs::create_directory_symlink("../outside", root_ + "/LINK");
        fs::create_symlink("../outside/SECRET.TXT", root_ + "/L.CNC");
        ASSERT_EQ(::mkfifo((root_ + "/PIPE.NC").c_str(), 0644), 0);
        WriteFile(root_ + "/.HIDDEN", "x");
        WriteFile(root_ + "/VERYLONGNAME.CNC", "x");
        WriteFile(root_ + "/A.", "x");
        // Comes after the folders are made, because DiskTree throws when its root is missing.
        device_ = std::make_unique<NcDevice>(std::make_unique<DiskTree>(root_), DeviceSettings{},
                                             nullptr);
    }

    std::vector<std::string> RootNames() {
        Bytes data;
        EXPECT_EQ(client_.Read("%DirList%%\\", data), 0);
        return testing::ListedNames(data);
    }
    // Counts straight from the disk, so a file or folder created through a link shows up.
    std::size_t OutsideEntries() {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(outside_), fs::directory_iterator()));
    }

    // The two paths are built from temp_, so it has to be declared first.
    TempDir temp_;
    std::string root_ = temp_ / "root";
    std::string outside_ = temp_ / "outside";
    std::unique_ptr<NcDevice> device_;
    // Looks up device_ at each call, so the client can be constructed before SetUp creates the
    // device. An exception reply becomes its code, a normal one 0.
    BlockClient client_{[this](std::uint8_t f, Bytes& b) {
        Reply r;
        device_->Respond(f, b, TimePoint{}, r);
        b.assign(r.body.begin(), r.body.begin() + r.length);
        return r.exception ? r.code : std::uint8_t{0};
    }};
};

// PRG is the one entry that passes: the links, the pipe, the leading dot, the 12-character stem
// and the empty extension each rule an entry out.
TEST_F(DiskConfinement, ListingShowsOnlyWhatTheNcCanName) {
    EXPECT_EQ(RootNames(), std::vector<std::string>{"PRG"});
    // Again, after the first listing has read the root to its end.
    EXPECT_EQ(RootNames(), std::vector<std::string>{"PRG"});
}

// The pipe has no writer, so a plain blocking open for reading would hang the test instead of
// failing.
TEST_F(DiskConfinement, LinksAndPipesCannotBeReadOrEntered) {
    Bytes data;
    EXPECT_EQ(client_.Read("\\L.CNC", data), exception::kCannotOpen);
    EXPECT_EQ(client_.Read("\\LINK\\SECRET.TXT", data), exception::kCannotOpen);
    EXPECT_EQ(client_.Read("%DirList%%\\LINK\\", data), exception::kCannotOpen);
    EXPECT_EQ(client_.Read("\\PIPE.NC", data), exception::kCannotOpen);
}

TEST_F(DiskConfinement, NothingOutsideChanges) {
    EXPECT_EQ(client_.Write("\\LINK\\NEW.CNC", Pattern(10)), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%CreateDir%\\LINK\\NEWDIR"), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%DeleteFile%\\LINK\\SECRET.TXT"), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%DeleteFile%\\L.CNC"), exception::kCannotOpen);
    EXPECT_EQ(client_.Command("%DeleteDir%\\LINK"), exception::kCannotOpen);
    // A path with .. is refused as invalid data, unlike the link paths above, which are well
    // formed but cannot be opened.
    EXPECT_EQ(client_.Command("%DeleteFile%\\..\\outside\\SECRET.TXT"), exception::kInvalidData);
    // Writing under the link's own name replaces the link inside the root, not its target.
    EXPECT_EQ(client_.Write("\\L.CNC", Pattern(10)), 0);

    EXPECT_EQ(ReadFile(outside_ + "/SECRET.TXT"), "secret");
    // SECRET.TXT alone: neither NEW.CNC nor NEWDIR got through the link.
    EXPECT_EQ(OutsideEntries(), 1u);
    EXPECT_TRUE(fs::is_symlink(root_ + "/LINK"));
}

TEST_F(DiskConfinement, WritesLeaveNoTemporaryBehind) {
    const Bytes content = Pattern(1000);
    ASSERT_EQ(client_.Write("\\PRG\\A.CNC", content), 0);
    // A write broken off after its first block leaves nothing either.
    ASSERT_EQ(client_.Send(0x25, testing::HeaderBody(2, 300, "\\PRG\\B.CNC")), 0);
    ASSERT_EQ(client_.Send(0x25, testing::BlockBody(1, Pattern(246))), 0);
    // Sent where block 2 was due: the header announced 300 bytes in two blocks, and only 246 have
    // arrived.
    ASSERT_EQ(client_.Send(0x25, testing::BlockBody(testing::kAbort)), 0);
    std::vector<std::string> names;
    // Reads the folder itself, since a listing by the NC would hide a temporary whose name it
    // cannot have.
    for (const auto& e : fs::directory_iterator(root_ + "/PRG")) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"A.CNC"});
    EXPECT_EQ(ReadFile(root_ + "/PRG/A.CNC"), std::string(content.begin(), content.end()));
}

TEST(DiskTree, AMissingRootFolderFailsAtStart) {
    EXPECT_THROW(DiskTree("/nonexistent/ncferry-sim-root"), std::runtime_error);
}

}  // namespace
}  // namespace ncferry::sim
