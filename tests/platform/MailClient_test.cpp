// The desktop entry and the mailto: default against temporary XDG folders: the entry validates, the
// default is read along the files in their order as xdg-mime reads it, "make default" keeps every
// other line of the user's file, and a file that must not be changed is refused with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "TestSupport.h"
#include "platform/desktop/MailClient.h"
#include "platform/sys/Folders.h"

namespace {

// Each fixture test gets its own tree of XDG folders with the environment pointing into it, so the
// functions under test work there and not on the real files of whoever runs them. The tests write
// mimeapps.list files, register the program or make it the default, and compare both the answer
// and the bytes left behind. Where xdg-mime is installed, ExpectDefault puts the same question to
// it as to DefaultApplication. The remaining tests use no such tree and check argument quoting,
// the shipped entry and the list editor directly.
const char* const OtherEntry =
    "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true %u\nMimeType=x-scheme-handler/mailto;\n";

void WriteText(const std::string& Path, const std::string& Text) {
  ForceDirectories(std::filesystem::path(Path).parent_path().string(), 0755);
  std::ofstream(Path, std::ios::binary) << Text;
}

std::string Tool(const char* Name) {
  // Looks in these two folders only, not along PATH. An empty result makes the callers leave out
  // the check that needs the tool.
  for (const char* Dir : {"/usr/bin/", "/usr/local/bin/"})
    if (access((std::string(Dir) + Name).c_str(), X_OK) == 0) return std::string(Dir) + Name;
  return {};
}

// The four XDG variables at folders of one temporary tree; another mail program installed system-wide.
class MailClientTest : public ::testing::Test {
protected:
  // Has to stay the first member: the folder names below and Exe are initialised from it, and it
  // is destroyed last, after the environment guards.
  TTempDir Root;
  std::string DataHome = Root.File("data"), ConfigHome = Root.File("config"), SysData = Root.File("sys"),
              SysConfig = Root.File("etc");
  std::vector<std::unique_ptr<TEnvGuard>> Env;

  void SetUp() override {
    for (const auto& [Name, Value] : {std::pair<const char*, std::string>{"XDG_DATA_HOME", DataHome},
                                      {"XDG_CONFIG_HOME", ConfigHome},
                                      {"XDG_DATA_DIRS", SysData},
                                      {"XDG_CONFIG_DIRS", SysConfig},
                                      {"HOME", Root.Path()}})
      Env.push_back(std::make_unique<TEnvGuard>(Name, Value));
    // With no desktop name only the general mimeapps.list files count; a test about a particular
    // desktop sets its own.
    Env.push_back(std::make_unique<TEnvGuard>("XDG_CURRENT_DESKTOP", "", true));
    // The entry's Exec is the standard program true, so xdg-mime finds a program that exists and
    // accepts the entry.
    WriteText(SysData + "/applications/other-mail.desktop", OtherEntry);
    WriteText(Exe, "#!/bin/sh\n");
    chmod(Exe.c_str(), 0755);
  }
  std::string Exe = Root.File("bin/tovanmail");  // xdg-mime counts an entry whose program exists
  // Repeats the folders that SetUp puts in the environment; a change to one list belongs in the
  // other too, or xdg-mime would look at a different tree.
  std::vector<std::string> ChildEnv() const {
    return {"XDG_DATA_HOME=" + DataHome, "XDG_CONFIG_HOME=" + ConfigHome, "XDG_DATA_DIRS=" + SysData,
            "XDG_CONFIG_DIRS=" + SysConfig, "HOME=" + Root.Path()};
  }
  // What xdg-mime says, when it is installed.
  std::string XdgMimeDefault() const {
    const std::string X = Tool("xdg-mime");
    if (X.empty()) return "(no xdg-mime)";
    std::vector<std::string> E = ChildEnv();
    E.push_back("XDG_CURRENT_DESKTOP=");
    std::string Out = RunProgram(X, {"query", "default", MailtoMimeType}, E).Out;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' ')) Out.pop_back();
    return Out;
  }
  // The fixed name is checked on every machine, the comparison with xdg-mime only where that tool
  // exists.
  void ExpectDefault(const std::string& Want) {
    EXPECT_EQ(DefaultApplication(MailtoMimeType), Want);
    if (!Tool("xdg-mime").empty()) EXPECT_EQ(XdgMimeDefault(), Want) << "xdg-mime disagrees";
  }
};

// Two layers of escaping meet here. Quoting an Exec argument puts a backslash before $, and the
// string rules of the file double that backslash, so $ ends up as \\$ and a single backslash as
// four. A percent sign is doubled so that it does not start a field code such as %u.
TEST(DesktopExec, ArgumentsAreQuotedAndEscapedAsTheDesktopEntrySpecificationSays) {
  struct {
    const char* Path;
    bool Ok;
    const char* Want;
  } Cases[] = {
      {"/usr/bin/tovanmail", true, "/usr/bin/tovanmail"},
      {"/opt/tovan-mail_1.0/+x=y,z", true, "/opt/tovan-mail_1.0/+x=y,z"},
      {"/home/a~b", true, R"("/home/a~b")"},
      {"/opt/Tovan Mail/tovanmail", true, R"("/opt/Tovan Mail/tovanmail")"},
      {"/a$b/`c`/\"d\"", true, R"("/a\\$b/\\`c\\`/\\"d\\"")"},
      {"/back\\slash", true, R"("/back\\\\slash")"},
      {"/100%/x", true, R"("/100%%/x")"},
      {"/h\xc3\xa9/x", true, "/h\xc3\xa9/x"},
      {"/new\nline", false, ""},
      {"/not\xffutf8", false, ""},
      {"", false, ""},
  };
  for (const auto& C : Cases) {
    std::string Q;
    EXPECT_EQ(DesktopExecArg(C.Path, Q), C.Ok) << C.Path;
    if (C.Ok) EXPECT_EQ(Q, C.Want) << C.Path;
  }
}

TEST_F(MailClientTest, TheEntryValidatesAndStartsTheProgramWithTheLink) {
  // Hides the fixture's Exe. The space forces quotes and the $ forces escaping; nothing is created
  // at this path, so registering must succeed without the program being there.
  const std::string Exe = Root.File("My Programs/tovan$mail");
  const TDesktopResult R = RegisterMailClient(Exe);
  ASSERT_TRUE(R.Ok()) << R.Path << " " << R.Detail;
  EXPECT_EQ(UserDesktopEntryFile(), DataHome + "/applications/tovanmail.desktop");
  const std::string Entry = ReadFile(UserDesktopEntryFile());
  // The leading line break ties the match to the start of a line. The four backslashes in this
  // literal are two in the file.
  EXPECT_NE(Entry.find("\nExec=\"" + Root.File("My Programs/tovan\\\\$mail") + "\" %u\n"), std::string::npos) << Entry;
  EXPECT_NE(Entry.find("\nMimeType=x-scheme-handler/mailto;\n"), std::string::npos);
  if (const std::string V = Tool("desktop-file-validate"); !V.empty()) {
    const TRunResult Check = RunProgram(V, {UserDesktopEntryFile()});
    EXPECT_EQ(Check.ExitCode, 0) << Check.Out << Check.Err;
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    EXPECT_EQ(Check.Out + Check.Err, "");
  }
  if (!Tool("update-desktop-database").empty())
    EXPECT_NE(ReadFile(DataHome + "/applications/mimeinfo.cache").find("tovanmail.desktop"), std::string::npos);
  EXPECT_EQ(RegisterMailClient("/bad\npath").Error, deBadPath);
}

TEST(DesktopEntry, TheShippedEntryIsTheOneWrittenForTheInstalledProgram) {
  // Compared byte for byte: a change to the text MailClientDesktopEntry writes must also be made
  // in the shipped file.
  EXPECT_EQ(ReadFile(SourceDir() + "/assets/desktop/tovanmail.desktop"), MailClientDesktopEntry("tovanmail"));
}

TEST_F(MailClientTest, DefaultFollowsTheFilesInOrderAndMakeDefaultKeepsTheUsersOtherLines) {
  WriteText(SysConfig + "/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=other-mail.desktop;\n");
  ASSERT_TRUE(RegisterMailClient(Exe).Ok());
  ExpectDefault("other-mail.desktop");
  EXPECT_FALSE(IsDefaultMailClient()) << "registering chooses nothing";

  // Mixes a CR LF line with LF lines and ends without a line break, so an editor that tidied line
  // ends or completed the last line would fail the comparison below.
  const std::string Before = "# my own choices\r\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                             "[Default Applications]\ntext/html=firefox.desktop;\nx-scheme-handler/mailto=gone.desktop;\n"
                             "[Removed Associations]\nimage/png=gimp.desktop;";
  WriteText(ConfigHome + "/mimeapps.list", Before);
  ExpectDefault("other-mail.desktop");  // the user's entry is not installed: the next file decides
  ASSERT_TRUE(MakeDefaultMailClient().Ok());
  EXPECT_TRUE(IsDefaultMailClient());
  ExpectDefault("tovanmail.desktop");
  std::string Want = Before;
  // The 20 is the length of "mailto=gone.desktop;". The new name goes to the front and the earlier
  // choice stays behind it.
  Want.replace(Want.find("mailto=gone.desktop;"), 20, "mailto=tovanmail.desktop;gone.desktop;");
  EXPECT_EQ(ReadFile(ConfigHome + "/mimeapps.list"), Want);
  ASSERT_TRUE(MakeDefaultMailClient().Ok());
  EXPECT_EQ(ReadFile(ConfigHome + "/mimeapps.list"), Want) << "a second time changes nothing";

  // A choice for the running desktop comes before the general one.
  const TEnvGuard Desktop("XDG_CURRENT_DESKTOP", "KDE");
  // The file name uses the desktop name in lower case, KDE giving kde-mimeapps.list. This list
  // must win over the user's general one, which by now names tovanmail.desktop.
  WriteText(ConfigHome + "/kde-mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=other-mail.desktop\n");
  // ExpectDefault would not do here, because XdgMimeDefault blanks the desktop name for its child
  // process.
  EXPECT_EQ(DefaultApplication(MailtoMimeType), "other-mail.desktop");
  EXPECT_EQ(MimeAppsFiles().front(), ConfigHome + "/kde-mimeapps.list");
}

TEST_F(MailClientTest, WithoutAnyChoiceTheOnlyHandlerIsTheDefault) {
  ExpectDefault("other-mail.desktop");
  // No mimeapps.list exists in this test, so the answer comes from the MimeType line of an
  // installed entry; with that entry gone there is no default.
  std::filesystem::remove(SysData + "/applications/other-mail.desktop");
  ExpectDefault("");
  ASSERT_TRUE(RegisterMailClient(Exe).Ok());
  ExpectDefault("tovanmail.desktop");
}

TEST_F(MailClientTest, AFileThatMustNotChangeIsRefusedAndLeftAsItWas) {
  const std::string File = ConfigHome + "/mimeapps.list";
  struct {
    const char* What;
    std::function<void()> Make;
    TDesktopError Want;
    const char* Detail;
  } Cases[] = {
      {"a line that is no entry", [&] { WriteText(File, "[Default Applications]\ntext/html=a.desktop;\nrubbish\n"); },
       deMalformed, "3"},
      {"an entry before any group", [&] { WriteText(File, "x-scheme-handler/mailto=a.desktop;\n"); }, deMalformed, "1"},
      {"an unclosed group", [&] { WriteText(File, "[Default Applications\n"); }, deMalformed, "1"},
      {"a link", [&] {
         WriteText(Root.File("elsewhere.list"), "[Default Applications]\n");
         std::filesystem::create_symlink(Root.File("elsewhere.list"), File);
       }, deLink, ""},
      {"a folder", [&] { ForceDirectories(File, 0755); }, deNotWritable, nullptr},
  };
  for (const auto& C : Cases) {
    // Clears what the previous case left, be it a file, link or folder. For a link, remove_all
    // deletes only the link, so elsewhere.list survives for the check after the loop.
    std::filesystem::remove_all(File);
    // The link case needs this folder to exist already; the other cases create their own parents.
    ForceDirectories(ConfigHome, 0700);
    C.Make();
    const std::string Before = DirectoryExists(File) ? "" : ReadFile(File);
    const TDesktopResult R = MakeDefaultMailClient();
    EXPECT_EQ(R.Error, C.Want) << C.What;
    EXPECT_EQ(R.Path, File) << C.What;
    // For a malformed file the detail is the line number counted from 1: "rubbish" on the third
    // line gives "3". A null Detail means the text is not compared.
    if (C.Detail) EXPECT_EQ(R.Detail, C.Detail) << C.What;
    if (!DirectoryExists(File)) EXPECT_EQ(ReadFile(File), Before) << C.What;
  }
  EXPECT_EQ(ReadFile(Root.File("elsewhere.list")), "[Default Applications]\n") << "the link's target is untouched";
  if (geteuid() != 0) {  // root writes through any mode
    WriteText(File, "[Default Applications]\n");
    chmod(File.c_str(), 0444);
    EXPECT_EQ(MakeDefaultMailClient().Error, deNotWritable);
    EXPECT_EQ(ReadFile(File), "[Default Applications]\n");
  }
}

// A missing group is added at the end, after completing an unfinished last line. A missing key
// goes after the group's last entry, before the blank line. A name already listed moves to the
// front without being repeated: a, t, b becomes t, a, b. The key m[de] is a different key from m
// and stays untouched, and CR LF line ends are kept.
TEST(MimeAppsEdit, TheDefaultGoesFirstAndEveryOtherByteStays) {
  struct {
    const char* In;
    const char* Out;
  } Cases[] = {
      {"", "[Default Applications]\nm=t.desktop;\n"},
      {"[Added Associations]\nm=a.desktop;", "[Added Associations]\nm=a.desktop;\n\n[Default Applications]\nm=t.desktop;\n"},
      {"[Default Applications]\nx=y.desktop;\n\n[Other]\nk=v\n",
       "[Default Applications]\nx=y.desktop;\nm=t.desktop;\n\n[Other]\nk=v\n"},
      {"[Default Applications]\r\nm=a.desktop;t.desktop;b.desktop\r\n", "[Default Applications]\r\nm=t.desktop;a.desktop;b.desktop;\r\n"},
      {"[Default Applications]\nm[de]=x\n  # note\nm = a.desktop\n", "[Default Applications]\nm[de]=x\n  # note\nm=t.desktop;a.desktop;\n"},
  };
  for (const auto& C : Cases) {
    std::string Out;
    int Bad = 0;
    ASSERT_TRUE(SetDefaultInMimeApps(C.In, "m", "t.desktop", Out, Bad)) << C.In;
    EXPECT_EQ(Out, C.Out) << C.In;
  }
  std::string Out;
  int Bad = 0;
  // The length is given because the text holds a zero byte, where a plain C string would stop: 4
  // bytes for the group line and 6 for the next. Bad reports that second line.
  EXPECT_FALSE(SetDefaultInMimeApps(std::string("[G]\nk=v\0x\n", 10), "m", "t.desktop", Out, Bad));
  EXPECT_EQ(Bad, 2);
}

}  // namespace
