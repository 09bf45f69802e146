// The per-user folders, files, INI files, ASCII text rules and the program's own executable.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/sys/Ascii.h"
#include "platform/sys/Base64.h"
#include "platform/sys/Folders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/Process.h"
#include "platform/sys/Utf8.h"

namespace {

// Uses lstat, so a link would show its own mode and not its target's. St starts zeroed, so a
// missing path gives 0, which matches none of the modes expected below.
unsigned ModeOf(const std::string& Path) {
  struct stat St {};
  lstat(Path.c_str(), &St);
  return St.st_mode & 0777;
}

}  // namespace

TEST(Folders, ConfigDirFollowsXdgAndIsPrivate) {
  TTempDir T;
  TEnvGuard G("XDG_DATA_HOME", T.File("share"));
  EXPECT_EQ(ConfigDir(), T.File("share") + "/TovanMailPro/");
  EXPECT_EQ(ModeOf(T.File("share/TovanMailPro")), 0700u);
  TEnvGuard Rel("XDG_DATA_HOME", "relative/path");  // not absolute: ignored, HOME is used
  EXPECT_EQ(ConfigDir(), std::string(getenv("HOME")) + "/.local/share/TovanMailPro/");
  TEnvGuard C("XDG_CONFIG_HOME", T.File("conf"));
  EXPECT_EQ(AppRegistryFile(), T.File("conf") + "/Halvik/TovanMail.conf");
}

TEST(Folders, RuntimeDirIsOursAndClosed) {
  TTempDir T;
  // The folder must be private, or RuntimeDir passes it over for the one in /tmp, as the next test
  // shows with mode 0755.
  chmod(T.Path().c_str(), 0700);
  TEnvGuard G("XDG_RUNTIME_DIR", T.Path());
  EXPECT_EQ(RuntimeDir(), T.Path() + "/TovanMail/");
  EXPECT_EQ(ModeOf(T.File("TovanMail")), 0700u);
  // A folder someone opened up is closed again.
  chmod(T.File("TovanMail").c_str(), 0777);
  // Called for its effect alone: the mode is put right on every call, not only when the folder is
  // created.
  RuntimeDir();
  EXPECT_EQ(ModeOf(T.File("TovanMail")), 0700u);
  // A link put in its place is refused, never followed.
  rmdir(T.File("TovanMail").c_str());
  // The link's target is itself a folder of ours with mode 0700, so being a link is the only
  // ground for the refusal.
  mkdir(T.File("elsewhere").c_str(), 0700);
  ASSERT_EQ(symlink(T.File("elsewhere").c_str(), T.File("TovanMail").c_str()), 0);
  EXPECT_THROW(RuntimeDir(), std::runtime_error);
  // The link has to go before the next step, since CreatePrivateTempFile needs the runtime folder
  // and would meet the same refusal.
  unlink(T.File("TovanMail").c_str());

  const std::string F = CreatePrivateTempFile("att-", ".pdf");
  EXPECT_EQ(F.rfind(T.Path() + "/TovanMail/att-", 0), 0u);
  EXPECT_EQ(F.substr(F.size() - 4), ".pdf");
  EXPECT_EQ(ModeOf(F), 0600u);
  // The first file still exists, so the same prefix and suffix must lead to another name.
  EXPECT_NE(CreatePrivateTempFile("att-", ".pdf"), F);
}

TEST(Folders, RuntimeDirFallsBackWhenXdgRuntimeIsNotPrivate) {
  TTempDir T;
  chmod(T.Path().c_str(), 0755);
  TEnvGuard G("XDG_RUNTIME_DIR", T.Path());
  // The name carries the user id, so two users falling back to /tmp do not share a folder.
  EXPECT_EQ(RuntimeDir(), "/tmp/TovanMail-" + std::to_string(getuid()) + "/");
}

TEST(Folders, ForceDirectoriesMakesParents) {
  TTempDir T;
  EXPECT_TRUE(ForceDirectories(T.File("a/b/c")));
  EXPECT_TRUE(DirectoryExists(T.File("a/b/c")));
  // A folder that already exists counts as success, with or without a slash at the end.
  EXPECT_TRUE(ForceDirectories(T.File("a/b/c/")));
  WriteFile(T.File("file"), "x");
  EXPECT_FALSE(ForceDirectories(T.File("file/sub")));
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x"), "/x/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/x/"), "/x/");
}

TEST(Folders, ReadRegularFileReadsOnlyRegularFiles) {
  TTempDir T;
  std::string Big(300000, 'x');
  // A reader that treats the contents as a C string would stop at this byte and return 123456
  // bytes of 300000.
  Big[123456] = '\0';
  WriteFile(T.File("big"), Big);
  WriteFile(T.File("empty"), "");
  ASSERT_EQ(mkfifo(T.File("fifo").c_str(), 0600), 0);
  std::string Data = "before";
  EXPECT_TRUE(ReadRegularFile(T.File("big"), Data));
  EXPECT_EQ(Data, Big);
  // Data still holds the big file here, so an empty result proves that the contents are replaced
  // and not appended to.
  EXPECT_TRUE(ReadRegularFile(T.File("empty"), Data));
  EXPECT_EQ(Data, "");
  // A failed read must leave the caller's string as it was.
  Data = "kept";
  for (const char* Name : {"missing", "fifo", ""})  // a FIFO must not block the read
    EXPECT_FALSE(ReadRegularFile(T.File(Name), Data)) << Name;
  EXPECT_EQ(Data, "kept");
}

TEST(IniFile, ReadsWritesAndKeepsOtherLines) {
  TTempDir T;
  // The folder "cfg" does not exist yet, so UpdateFile has to create it before writing.
  const std::string F = T.File("cfg/datamap.ini");
  {
    TIniFile Ini(F);  // missing file: empty
    EXPECT_FALSE(Ini.SectionExists("data"));
    EXPECT_EQ(Ini.ReadString("data", "dir", "dflt"), "dflt");
    Ini.WriteString("data", "dir", "/mnt/usb/mail/");
    Ini.WriteString("data", "pending", "");
    Ini.WriteString("other", "note", "a=b; c");
    Ini.WriteString("data", "mode", "line1\r\nmode=evil");  // a value never becomes two lines
    ASSERT_TRUE(Ini.UpdateFile());
  }
  EXPECT_EQ(ModeOf(F), 0600u);
  // A second object reads the file from disk, so the checks below see what was written and not
  // what the first object held in memory.
  TIniFile Ini(F);
  EXPECT_TRUE(Ini.SectionExists("DATA"));
  EXPECT_EQ(Ini.ReadString("Data", "DIR", ""), "/mnt/usb/mail/");
  EXPECT_TRUE(Ini.ValueExists("data", "pending"));
  // A key with an empty value exists, so the default "x" is not used.
  EXPECT_EQ(Ini.ReadString("data", "pending", "x"), "");
  EXPECT_EQ(Ini.ReadString("other", "note", ""), "a=b; c");
  // CR and LF each become a blank, which leaves the text on one line and "mode=evil" inside the
  // value.
  EXPECT_EQ(Ini.ReadString("data", "mode", ""), "line1  mode=evil");
  EXPECT_EQ(Ini.ReadSection("data"), (std::vector<std::string>{"dir", "pending", "mode"}));
  Ini.DeleteKey("data", "pending");
  EXPECT_FALSE(Ini.ValueExists("data", "pending"));
}

TEST(IniFile, ToleratesHandWrittenFiles) {
  TTempDir T;
  // Blanks around section, key and value are trimmed, a line without "=" is passed over, and of
  // two "dir" keys the first counts. The key above the first section belongs to none.
  WriteFile(T.File("x.ini"), "; comment\r\nstray=before section\r\n[ data ]\r\n  dir = /home/u/m \r\n# note\r\n"
                             "noequals\r\ndir=second\r\n");
  TIniFile Ini(T.File("x.ini"));
  EXPECT_EQ(Ini.ReadString("data", "dir", ""), "/home/u/m");
  EXPECT_FALSE(Ini.ValueExists("data", "stray"));
}

TEST(Process, SelfExeIsResolved) {
  const std::string Exe = SelfExePath();
  EXPECT_EQ(Exe.front(), '/');
  EXPECT_NE(Exe.find("platform_Sys_test"), std::string::npos);
}

TEST(Utf8, ConversionsAndInvalidInput) {
  EXPECT_EQ(Utf16ToUtf8(u"a\u00e9\U0001D11E"), "a\xc3\xa9\xf0\x9d\x84\x9e");
  EXPECT_EQ(Utf8ToUtf16("a\xc3\xa9\xf0\x9d\x84\x9e"), u"a\u00e9\U0001D11E");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
  // Each byte that cannot be decoded gives one replacement character, so the two, three and two
  // bytes of the cases below give as many.
  EXPECT_EQ(Utf8ToUtf16("\xff"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\uFFFD\uFFFD");       // overlong "/"
  EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), u"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), u"\uFFFD\uFFFD");       // truncated
}

TEST(Base64, EncodesAndDecodesStrictly) {
  struct {
    const char* Plain;
    const char* Coded;
  } Cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\x00", "//4A"}};
  for (const auto& C : Cases) {
    // The last case ends in a zero byte, where a length taken from the C string would stop at 2,
    // so its length of 3 is set by hand.
    const std::string Plain(C.Plain, C.Plain[0] == '\xff' ? 3 : std::char_traits<char>::length(C.Plain));
    EXPECT_EQ(Base64Encode(Plain), C.Coded);
    std::string Out;
    EXPECT_TRUE(Base64Decode(C.Coded, Out));
    EXPECT_EQ(Out, Plain);
  }
  for (const char* Bad : {"Zg=", "Zg==Zg==", "Z===", "Zm9v!A==", "Zm=v"}) {
    // Starts non-empty to show that a failed decode clears the output, unlike ReadRegularFile,
    // which keeps it.
    std::string Out = "x";
    EXPECT_FALSE(Base64Decode(Bad, Out)) << Bad;
    EXPECT_TRUE(Out.empty());
  }
  EXPECT_EQ(Base64DigitValue('/'), 63);
  EXPECT_EQ(Base64DigitValue(','), -1);
}

TEST(Ascii, CaseRulesTouchOnlyAsciiLetters) {
  // The signs at the end are the neighbours of the letter ranges: "@" and "[" around A to Z, "`"
  // and "{" around a to z. A range off by one would change them.
  EXPECT_EQ(LowerAscii("ÉTÉ Mixed-Case_@[`{"), "ÉtÉ mixed-case_@[`{");
  EXPECT_EQ(UpperAscii("straße ok"), "STRAßE OK");
  struct {
    const char* A;
    const char* B;
    bool Equal;
  } Cases[] = {{"UTF-8", "utf-8", true}, {"", "", true},       {"@", "`", false},  // '@' | 0x20 is '`'
               {"[", "{", false},         {"\xC9", "\xE9", false}, {"abc", "abcd", false}};
  // The unequal pairs of single characters differ only by the bit 0x20, so a comparison that just
  // sets this bit would call them equal.
  for (const auto& C : Cases) EXPECT_EQ(EqualsNoCase(C.A, C.B), C.Equal) << C.A << " " << C.B;
  EXPECT_TRUE(StartsNoCase("* Search 1 2", "* SEARCH"));
  EXPECT_FALSE(StartsNoCase("* SEA", "* SEARCH"));
  EXPECT_TRUE(HasAtNoCase("&AMP;", 1, "amp;"));
  EXPECT_FALSE(HasAtNoCase("&am", 1, "amp;"));
  EXPECT_FALSE(HasAtNoCase("ab", 3, ""));  // past the end
  // The search starts at 3, past the "UID" at 2, so the lower-case one at 8 is found.
  EXPECT_EQ(FindNoCase("x UID 7 uid 9", "UID ", 3), 8u);
  EXPECT_EQ(FindNoCase("<IMG src", "<img"), 0u);
  EXPECT_EQ(FindNoCase("<im", "<img"), std::string::npos);
  // An empty text is found at any start up to the length, here 3, but not beyond it.
  EXPECT_EQ(FindNoCase("abc", "", 3), 3u);
  EXPECT_EQ(FindNoCase("abc", "", 4), std::string::npos);
}

TEST(Ascii, ExtensionsHexDigitsAndCrLfLines) {
  struct {
    const char* Name;
    const char* Ext;
  } Exts[] = {{"Report.TXT", ".txt"}, {"a.tar.GZ", ".gz"}, {"noext", ""}, {"dir.d/file", ""}, {"dir.d\\file", ""},
              {".profile", ".profile"}};
  // The extension starts at the last dot after the last slash or backslash, so a dot in a folder
  // name does not count. A name that begins with its only dot is all extension.
  for (const auto& E : Exts) EXPECT_EQ(LowerExtension(E.Name), E.Ext) << E.Name;
  EXPECT_EQ(HexDigit('0'), 0);
  EXPECT_EQ(HexDigit('f'), 15);
  EXPECT_EQ(HexDigit('F'), 15);
  // Most of these stand right beside the valid ranges: "/" and ":" around the digits, "@" and "G"
  // around A to F, "`" and "g" around a to f.
  for (char C : {'g', 'G', '/', ':', '@', '`', '\xB9'}) EXPECT_EQ(HexDigit(C), -1) << C;
  EXPECT_TRUE(IsAsciiAlnum('z') && IsAsciiAlnum('Q') && IsAsciiAlnum('7'));
  EXPECT_FALSE(IsAsciiAlnum('\xE9') || IsAsciiAlnum('_') || IsAsciiAlnum('@') || IsAsciiAlnum('['));
  // Every line gets its CR LF, the last one too, while an empty list gives no line break at all.
  EXPECT_EQ(JoinCrLf({"Subject: x", "", "body"}), "Subject: x\r\n\r\nbody\r\n");
  EXPECT_EQ(JoinCrLf({}), "");
}
