// tovanmail-cli parse: a message file printed as JSON, every field and each attachment's digest.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestSupport.h"

TEST(CliParse, PrintsEveryFieldAsJson) {
  TTempDir Dir;
  // The sender's name is an encoded word in which =C3=B6 stands for the two UTF-8 bytes of ö. The
  // message has a text part and one attachment, and the quotes and the tab are there because JSON
  // has to escape them.
  WriteFile(Dir.File("m.eml"),
            "From: =?utf-8?Q?Z=C3=B6e?= <zoe@x.org>\r\nTo: a@y\r\nSubject: Hi \"there\"\r\n"
            "Content-Type: multipart/mixed; boundary=m\r\n\r\n"
            "--m\r\nContent-Type: text/plain\r\n\r\nline1\tline2\r\n"
            "--m\r\nContent-Type: application/octet-stream; name=a.bin\r\n\r\nabc\r\n--m--\r\n");
  TRunResult R = RunProgram(BinaryDir() + "/tovanmail-cli", {"parse", Dir.File("m.eml")});
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  QJsonParseError Error;
  // A failed parse gives an empty object here, so the error is checked first; otherwise each field
  // below would fail without saying why.
  QJsonObject J = QJsonDocument::fromJson(QByteArray::fromStdString(R.Out), &Error).object();
  ASSERT_EQ(Error.error, QJsonParseError::NoError) << R.Out;
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the e would be read as part of \xB6.
  EXPECT_EQ(J["fromName"].toString(), QString::fromUtf8("Z\xC3\xB6" "e"));
  EXPECT_EQ(J["subject"].toString(), "Hi \"there\"");
  // The line break before a boundary belongs to the boundary, so the text ends right after line2.
  EXPECT_EQ(J["bodyText"].toString(), "line1\tline2");
  // The message has no priority header, so 3 is what a reader gets by default.
  EXPECT_EQ(J["priority"].toInt(), 3);
  EXPECT_TRUE(J["hasAttach"].toBool());
  // Most of these have no header in the message; the keys must be there all the same.
  for (const char* Key : {"toList", "ccList", "bccList", "replyTo", "date", "size", "snippet", "messageId",
                          "inReplyTo", "references", "bodyHtml"})
    EXPECT_TRUE(J.contains(Key)) << Key;
  QJsonArray A = J["attachments"].toArray();
  ASSERT_EQ(A.size(), 1);
  QJsonObject Att = A[0].toObject();
  EXPECT_EQ(Att["fileName"].toString(), "a.bin");
  EXPECT_EQ(Att["mimeType"].toString(), "application/octet-stream");
  // Only "abc": here too the line break before the closing boundary does not count.
  EXPECT_EQ(Att["size"].toInt(), 3);
  EXPECT_EQ(Att["sha256"].toString(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // "abc"
}

// The moment of the Date header in the reader's zone, with that zone's offset on that day.
TEST(CliParse, DatesAreIso8601WithTheOffset) {
  TTempDir Dir;
  // 09:07:01 +0100 is 08:07:01 UTC, which is 03:07:01 in New York at -05:00. The fourth case
  // crosses midnight: 23:30 -0700 on 1 July is 06:30 UTC on the 2nd, and 08:30 in Amsterdam, where
  // summer time makes the offset +02:00 instead of the +01:00 of March.
  struct {
    const char* Date;
    const char* Zone;
    const char* Want;
  } Cases[] = {
      {"Tue, 05 Mar 2024 09:07:01 +0100", "Europe/Amsterdam", "2024-03-05T09:07:01+01:00"},
      {"Tue, 05 Mar 2024 09:07:01 +0100", "UTC", "2024-03-05T08:07:01+00:00"},
      {"Tue, 05 Mar 2024 09:07:01 +0100", "America/New_York", "2024-03-05T03:07:01-05:00"},
      {"Mon, 01 Jul 2024 23:30:00 -0700", "Europe/Amsterdam", "2024-07-02T08:30:00+02:00"},
      {"Mon, 01 Jul 2024 12:00:59 +0000", "Asia/Kolkata", "2024-07-01T17:30:59+05:30"},
  };
  for (const auto& C : Cases) {
    WriteFile(Dir.File("m.eml"), std::string("From: a@x.org\r\nDate: ") + C.Date + "\r\nSubject: s\r\n\r\nbody\r\n");
    // TZ is given to the program alone, so the zone of the test process stays as it is.
    const TRunResult R =
        RunProgram(BinaryDir() + "/tovanmail-cli", {"parse", Dir.File("m.eml")}, {std::string("TZ=") + C.Zone});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const QJsonObject J = QJsonDocument::fromJson(QByteArray::fromStdString(R.Out)).object();
    EXPECT_EQ(J["date"].toString().toStdString(), C.Want) << C.Date << " in " << C.Zone;
  }
}

TEST(CliParse, MissingFileIsAnError) {
  TTempDir Dir;
  TRunResult R = RunProgram(BinaryDir() + "/tovanmail-cli", {"parse", Dir.File("absent.eml")});
  EXPECT_EQ(R.ExitCode, 1);
  EXPECT_NE(R.Err.find("Cannot read"), std::string::npos);
  // Without a file name it is wrong usage, code 2, where a file that cannot be read gives 1.
  EXPECT_EQ(RunProgram(BinaryDir() + "/tovanmail-cli", {"parse"}).ExitCode, 2);
}
