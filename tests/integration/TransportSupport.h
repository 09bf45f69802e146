// TransportSupport.h — what the sending and server-operation tests share: accounts with an
// outgoing server, a worker run to its end, and what the servers then hold in a user's Maildir.
#pragma once
#include <algorithm>
#include <thread>

#include "MailNetSupport.h"

class TransportTest : public MailNetTest {
protected:
  // User's account that sends through the submission port with STARTTLS, logging in with the
  // incoming user name and password (no SMTP user of its own), keeping sent mail on the server.
  TAccount SendAccount(const std::string& User, TInProtocol Proto = ipIMAP) {
    TAccount A = Account(User, Proto);
    A.DisplayName = "Afzender " + User;
    A.SmtpHost = "localhost";
    A.SmtpPort = std::stoi(S["TOVAN_SUBMISSION_PORT"]);
    A.SmtpSecurity = secSTARTTLS;
    A.SmtpAuth = true;
    A.SaveSentOnServer = true;
    return A;
  }

  // Runs a worker to its end; its steps for the user-interface thread run on this one meanwhile.
  template <class T>
  static void RunToEnd(T& W) {
    W.FreeOnTerminate = false;
    ASSERT_TRUE(W.Start());
    W.WaitFor();
  }

  // The message files of a Maildir folder ("" is the Inbox), new and cur, by name.
  std::vector<std::string> MaildirFiles(const std::string& User, const std::string& Folder = "") {
    std::vector<std::string> Files;
    const std::string Base = MailDir(User) + (Folder.empty() ? "" : "/." + Folder);
    for (const char* Sub : {"/new", "/cur"}) {
      std::error_code Ec;
      for (const auto& E : fs::directory_iterator(Base + Sub, Ec))
        if (E.is_regular_file()) Files.push_back(E.path().string());
    }
    std::sort(Files.begin(), Files.end());
    return Files;
  }

  // Waits (at most 15 s) until the folder holds at least N messages; their texts with CR LF line
  // ends, as an IMAP client would read them.
  std::vector<std::string> WaitForMail(const std::string& User, size_t N, const std::string& Folder = "") {
    const auto Start = std::chrono::steady_clock::now();
    while (MaildirFiles(User, Folder).size() < N && std::chrono::steady_clock::now() - Start < std::chrono::seconds(15))
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> Texts;
    for (const auto& F : MaildirFiles(User, Folder)) {
      std::string Crlf;
      for (char C : ReadFile(F)) {
        if (C == '\n') Crlf += '\r';
        Crlf += C;
      }
      Texts.push_back(Crlf);
    }
    return Texts;
  }
};
