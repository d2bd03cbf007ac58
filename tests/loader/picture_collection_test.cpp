#include "loader/picture_collection.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

namespace velmora::loader {
namespace {
namespace fs = std::filesystem;

class PictureCollection : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-pictures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    void Touch(const fs::path& relative) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative) << "x";
    }
    std::vector<std::string> Relative(const std::vector<PictureEntry>& list) {
        std::vector<std::string> names;
        for (const PictureEntry& e : list) {
            names.push_back(fs::path(e.path).lexically_relative(root).string());
        }
        return names;
    }

    fs::path root;
};

TEST_F(PictureCollection, OrdersByFoldedFullPathAcrossSubfolders) {
    for (const char* name : {"b.bmp", "C.JPG", "a.gif", "notes.txt", "sub/a.bmp", "sub/deep/z.png",
                             "Sub2/m.bmp", "sub/x.PnG"}) {
        Touch(name);
    }
    fs::create_directories(root / "folder.bmp");  // a folder is no picture, whatever its name

    std::vector<PictureEntry> list;
    CollectPictures(CollectFolders(root, true), list);
    // sub/a.bmp comes after b.bmp: the byte of 's' is greater than that of 'b'. Sub2 folds to
    // sub2, before the folder sub because the key's separator '\' is greater than '2'. The paths
    // keep their own case for opening.
    EXPECT_EQ(Relative(list),
              (std::vector<std::string>{"a.gif", "b.bmp", "C.JPG", "Sub2/m.bmp", "sub/a.bmp",
                                        "sub/deep/z.png", "sub/x.PnG"}));
    EXPECT_EQ(list[2].key, PictureKey((root / "C.JPG").string()));

    std::vector<PictureEntry> flat;
    CollectPictures(CollectFolders(root, false), flat);
    EXPECT_EQ(Relative(flat), (std::vector<std::string>{"a.gif", "b.bmp", "C.JPG"}));
}

TEST_F(PictureCollection, KeysUseTheBackslashAndTheFirstEntryReturnedGoesLast) {
    for (const char* name : {"b.bmp", "zz.bmp", "sub1.bmp", "sub/-q.bmp", "sub/a.bmp"}) {
        Touch(name);
    }
    EXPECT_EQ(PictureKey("/Works/Sub/A.BMP"), "\\works\\sub\\a.bmp");

    std::vector<PictureEntry> list;
    CollectPictures(CollectFolders(root, true), list);
    // The root's listing starts with "." and "..", so its pictures are inserted in key order:
    // sub1.bmp before the folder sub ('1' < '\'). In sub, "-q.bmp" sorts before "." and is the
    // first entry returned: appended at the end. a.bmp then goes before the first greater key,
    // zz.bmp.
    EXPECT_EQ(Relative(list),
              (std::vector<std::string>{"b.bmp", "sub1.bmp", "sub/a.bmp", "zz.bmp", "sub/-q.bmp"}));
}

TEST_F(PictureCollection, FoldersComeDepthFirstAndEachRealFolderOnce) {
    Touch("a/one.bmp");
    Touch("a/b/two.bmp");
    Touch("c/three.bmp");
    fs::create_directory_symlink(root, root / "a/b/loop");  // back to the top
    fs::create_directory_symlink(root / "c", root / "a/again");

    std::vector<fs::path> folders = CollectFolders(root, true);
    std::vector<std::string> names;
    for (const fs::path& f : folders) {
        names.push_back(f.lexically_relative(root).string());
    }
    // a/again is c seen through a link: visited there first, so c itself is not repeated.
    EXPECT_EQ(names, (std::vector<std::string>{".", "a", "a/again", "a/b"}));

    std::vector<PictureEntry> list;
    CollectPictures(folders, list);
    EXPECT_EQ(list.size(), 3u);  // no picture twice, and the walk ended
}

TEST_F(PictureCollection, HugeTreesStopAtTheLimit) {
    fs::path deep = root;
    for (int i = 0; i < 30; ++i) {
        deep /= "d";
        fs::create_directory(deep);
    }
    EXPECT_EQ(CollectFolders(root, true, 10).size(), 10u);
    EXPECT_EQ(CollectFolders(root, true).size(), 31u);
}

TEST_F(PictureCollection, AnUnlistableFolderEndsTheCollection) {
    Touch("first.bmp");
    Touch("later/second.bmp");
    std::vector<PictureEntry> list;
    CollectPictures({root, root / "missing", root / "later"}, list);
    EXPECT_EQ(Relative(list), (std::vector<std::string>{"first.bmp"}));
}

}  // namespace
}  // namespace velmora::loader
