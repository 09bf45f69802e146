// UiTestSupport.h — what window tests share: a private store and settings, and answering the modal
// boxes and prompts a dialog opens, as a user would once they appear.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TestSupport.h"
#include "uDB.h"
#include "uSettings.h"
#include "uTheme.h"

// Runs the event loop, as the program does, until Done holds or TimeoutMs pass.
inline bool RunUntil(const std::function<bool()>& Done, int TimeoutMs) {
  QEventLoop Loop;
  QTimer Check;
  QObject::connect(&Check, &QTimer::timeout, [&] {
    if (Done()) Loop.quit();
  });
  Check.start(20);
  QTimer::singleShot(TimeoutMs, &Loop, &QEventLoop::quit);
  Loop.exec();
  return Done();
}

// The named preset as the current theme.
inline void UseTheme(const char* Name) {
  if (!Settings) Settings = new TAppSettings();
  Settings->ThemeName = Name;
  Settings->Colors = ThemePreset(Name);
}

// MailDB and Settings for one test: a fresh store in a temporary folder, every setting at its default.
class TUiStore {
public:
  TTempDir Dir;
  std::unique_ptr<TMailDB> DB;
  TUiStore() : DB(std::make_unique<TMailDB>(Dir.File("tovanmail.db"))) {
    MailDB = DB.get();
    Settings = new TAppSettings();
  }
  ~TUiStore() {
    delete Settings;
    Settings = nullptr;
    MailDB = nullptr;
  }
  int64_t Count(const std::string& Table) { return DB->Scalar("SELECT COUNT(*) FROM " + Table, {}, 0); }
};

// An answer waiting for the next modal window; dropped when it goes out of scope unused.
class [[nodiscard]] TModalAnswer {
public:
  TModalAnswer(QTimer* T, std::shared_ptr<bool> Fired) : FTimer(T), FFired(std::move(Fired)) {}
  TModalAnswer(TModalAnswer&& O) noexcept : FTimer(O.FTimer), FFired(O.FFired) { O.FTimer = nullptr; }
  TModalAnswer(const TModalAnswer&) = delete;
  TModalAnswer& operator=(const TModalAnswer&) = delete;
  ~TModalAnswer() {
    if (!*FFired) delete FTimer.data();
  }
  bool Pending() const { return !*FFired; }

private:
  QPointer<QTimer> FTimer;
  std::shared_ptr<bool> FFired;
};

// Runs the actions on the next modal windows (message boxes, prompts), one each, as they are shown.
inline TModalAnswer OnModals(std::vector<std::function<void(QWidget*)>> Acts) {
  auto* T = new QTimer();
  auto Fired = std::make_shared<bool>(false);
  auto Next = std::make_shared<size_t>(0);
  T->setInterval(10);
  QObject::connect(T, &QTimer::timeout, [T, Acts, Fired, Next] {
    QWidget* W = QApplication::activeModalWidget();
    if (!W || !W->isVisible()) return;
    const size_t I = (*Next)++;
    if (*Next == Acts.size()) {
      T->stop();
      T->deleteLater();
      *Fired = true;
    }
    Acts[I](W);
  });
  T->start();
  return TModalAnswer(T, Fired);
}

inline TModalAnswer OnNextModal(std::function<void(QWidget*)> Act) { return OnModals({std::move(Act)}); }

// Answers one text prompt with Value, or cancels it when Cancel.
inline void AnswerPrompt(QWidget* W, const QString& Value, bool Cancel) {
  auto* D = qobject_cast<QInputDialog*>(W);
  ASSERT_NE(D, nullptr) << "expected a prompt, got " << W->metaObject()->className();
  if (Cancel) {
    D->reject();
  } else {
    D->setTextValue(Value);
    D->accept();
  }
}

// Answers the next message box with Button and keeps its text in *Text.
inline TModalAnswer AnswerNextBox(QMessageBox::StandardButton Button, QString* Text = nullptr, QString* Title = nullptr) {
  return OnNextModal([=](QWidget* W) {
    auto* Box = qobject_cast<QMessageBox*>(W);
    ASSERT_NE(Box, nullptr) << "expected a message box, got " << W->metaObject()->className();
    if (Text) *Text = Box->text();
    if (Title) *Title = Box->windowTitle();
    if (QAbstractButton* B = Box->button(Button))
      B->click();  // the static helpers report the clicked button, not the result code
    else
      Box->done(Button);
  });
}

// Answers the next prompts with Values in turn; an empty optional cancels that prompt.
inline TModalAnswer AnswerPrompts(std::vector<std::optional<QString>> Values) {
  std::vector<std::function<void(QWidget*)>> Acts;
  for (const auto& V : Values) Acts.push_back([V](QWidget* W) { AnswerPrompt(W, V.value_or(QString()), !V); });
  return OnModals(std::move(Acts));
}

// Pairs of visible siblings under Root (Root's own children and those of its plain panels) whose
// rectangles meet.
inline std::vector<std::string> Overlaps(QWidget* Root) {
  std::vector<std::string> Found;
  std::vector<QWidget*> Parents{Root};
  for (auto* P : Root->findChildren<TPanel*>()) Parents.push_back(P);
  auto Name = [](QWidget* W) {
    const auto* B = qobject_cast<TFlatButton*>(W);
    const auto* L = qobject_cast<QLabel*>(W);
    return std::string(W->metaObject()->className()) + " \"" +
           (B ? B->Caption() : L ? L->text() : QString()).toStdString() + "\"";
  };
  for (QWidget* P : Parents) {
    const auto Kids = P->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (int I = 0; I < Kids.size(); ++I)
      for (int J = I + 1; J < Kids.size(); ++J) {
        if (!Kids[I]->isVisible() || !Kids[J]->isVisible()) continue;
        if (Kids[I]->geometry().intersects(Kids[J]->geometry())) Found.push_back(Name(Kids[I]) + " / " + Name(Kids[J]));
      }
  }
  return Found;
}
