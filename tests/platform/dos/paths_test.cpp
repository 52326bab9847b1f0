/*
 * Checks how DOS file names are matched to files on a case-sensitive file system, and which
 * attributes the matches have. Each test makes files in the temporary directory and then asks for
 * them in another case or with other separators. ResolvePath and FolderNames must agree on which
 * name wins, and GetFileAttributes finds its file by the same kind of lookup.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "dos_fixture.h"

namespace {

using PathsTest = DosTest;

TEST_F(PathsTest, ComponentsAreFoundWithoutRegardToCase)
{
    std::filesystem::create_directories(dir / "Rip" / "Old.Pics");
    Put(PathOf("Rip/Castle.rip"), "x");
    Put(PathOf("Rip/Old.Pics/ART.RIP"), "x");
    const std::string d = dir.string();
    // Names are matched component by component, with "\" and "/" both separating. Below a missing
    // directory the rest is kept as written, with only the separators changed. A doubled separator
    // becomes one, and one at the end is kept.
    const struct {
        std::string dos_name;
        std::string path;
    } cases[] = {
            {      d + "\\RIP\\CASTLE.RIP",       d + "/Rip/Castle.rip"},
            {        d + "/rip/castle.RIP",       d + "/Rip/Castle.rip"},
            {d + "\\rip/old.pics\\art.rip", d + "/Rip/Old.Pics/ART.RIP"},
            {     d + "\\RIP\\MISSING.RIP",      d + "/Rip/MISSING.RIP"}, // kept as written
            {    d + "\\NODIR\\CASTLE.RIP",     d + "/NODIR/CASTLE.RIP"}, // nothing below a miss
            {    d + "\\RIP\\C:CASTLE.RIP",     d + "/Rip/C:CASTLE.RIP"}, // a colon is a name
            {                d + "\\RIP\\",                 d + "/Rip/"},
            {                d + "\\\\RIP",                  d + "/Rip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos_name);
        EXPECT_EQ(dos::ResolvePath(c.dos_name), c.path);
    }
}

TEST_F(PathsTest, AWholeUpperCasedAbsoluteNameIsFound)
{
    // The viewer upper-cases its whole picture name, program directory included.
    std::filesystem::create_directories(dir / "Rip");
    Put(PathOf("Rip/castle.rip"), "x");
    // The temporary directory's own path is upper-cased too, so every component from the root down
    // has to be found again.
    std::string dos_name = dir.string() + "\\RIP\\CASTLE.RIP";
    for (char& c : dos_name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    EXPECT_EQ(dos::ResolvePath(dos_name), dir.string() + "/Rip/castle.rip");
    // 0x20 is the archive attribute that an ordinary file gets.
    EXPECT_EQ(run_time->GetFileAttributes(dos_name), uint16_t{0x20});
}

TEST_F(PathsTest, FolderNamesFindTheExactNameFirstThenTheFirstInByteOrder)
{
    // Three files whose names differ only in case, so the file system must tell case apart.
    Put(PathOf("twin.icn"), "lower");
    Put(PathOf("TWIN.ICN"), "upper");
    Put(PathOf("Twin.Icn"), "mixed");
    Put(PathOf("other.icn"), "other");
    const dos::FolderNames names(dir.string());
    const struct {
        const char* wanted;
        std::optional<std::string> found;
    } cases[] = {
            { "twin.icn",   "twin.icn"},
            { "TWIN.ICN",   "TWIN.ICN"},
            { "Twin.Icn",   "Twin.Icn"},
            { "twin.ICN",   "TWIN.ICN"}, // no exact name: 'T' sorts before 't', "TW" before "Tw"
            { "tWIN.icn",   "TWIN.ICN"},
            {"OTHER.ICN",  "other.icn"},
            {  "twin.ic", std::nullopt},
            {         "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(names.Find(c.wanted), c.found);
        // ResolvePath finds each component the same way.
        EXPECT_EQ(dos::ResolvePath(dir.string() + "/" + c.wanted),
                  dir.string() + "/" + c.found.value_or(c.wanted));
    }
    // A folder that does not exist behaves like an empty one.
    EXPECT_EQ(dos::FolderNames((dir / "missing").string()).Find("twin.icn"), std::nullopt);
}

TEST_F(PathsTest, ExactMatchFirstThenTheFirstInSortedOrder)
{
    Put(PathOf("ansi.app"), "lower");
    Put(PathOf("ANSI.APP"), "upper");
    Put(PathOf("Ansi.App"), "mixed");
    const std::string d = dir.string() + "/";
    EXPECT_EQ(dos::ResolvePath(d + "ansi.app"), d + "ansi.app");
    EXPECT_EQ(dos::ResolvePath(d + "Ansi.App"), d + "Ansi.App");
    // No file has this exact name, so the first match in byte order wins, whatever order the files
    // were made in.
    EXPECT_EQ(dos::ResolvePath(d + "aNSI.aPP"), d + "ANSI.APP"); // 'A' sorts before 'a'
}

TEST_F(PathsTest, RelativeNamesStartAtTheCurrentDirectory)
{
    std::filesystem::create_directories(dir / "Pics");
    Put(PathOf("Pics/Castle.RIP"), "x");
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    // The result stays relative, and "." or ".." is passed through where it was given but never
    // added.
    EXPECT_EQ(dos::ResolvePath("PICS\\CASTLE.RIP"), "Pics/Castle.RIP");
    EXPECT_EQ(dos::ResolvePath(".\\pics\\castle.rip"), "./Pics/Castle.RIP");
    EXPECT_EQ(dos::ResolvePath("pics\\..\\PICS\\castle.rip"), "Pics/../Pics/Castle.RIP");
    EXPECT_EQ(dos::ResolvePath("new.app"), "new.app");
    std::filesystem::current_path(previous);
}

TEST_F(PathsTest, FileAttributes)
{
    std::filesystem::create_directories(dir / "Pics.Rip");
    Put(PathOf("plain.rip"), "x");
    Put(PathOf("locked.rip"), "x");
    ASSERT_EQ(chmod(PathOf("locked.rip").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(PathOf("pipe").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/null", PathOf("null").c_str()), 0);
    // A directory is 0x10 and a file 0x20, with 0x01 added when it is read-only, so the 0444 file
    // gives 0x21. A pipe or a device, even one reached through a link, has no bits set, which
    // differs from nullopt for a name that is not found.
    const struct {
        std::string name;
        std::optional<uint16_t> attributes;
    } cases[] = {
            {          "PICS.RIP", uint16_t{0x10}},
            {         "PLAIN.RIP", uint16_t{0x20}},
            {        "LOCKED.RIP", uint16_t{0x21}},
            {              "pipe", uint16_t{0x00}},
            {              "null", uint16_t{0x00}},
            {       "missing.rip",   std::nullopt},
            {"missing\\plain.rip",   std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_time->GetFileAttributes(dir.string() + "\\" + c.name), c.attributes);
    }
    EXPECT_EQ(run_time->GetFileAttributes(""), std::nullopt);
}

} // namespace
