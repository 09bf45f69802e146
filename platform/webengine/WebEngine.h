// platform/webengine/WebEngine.h — the parts of the web engine module, behind its entry point.
#pragma once
#include "platform/webview/WebEngineModule.h"

class QWebEngineSettings;
class QWebEngineUrlRequestJob;

TWVEnginePage* NewEnginePage(const TWVPageOptions& Options, TWVPageEvents* Events, QObject* Owner, QWidget* Parent);
TWVMailProfile* NewMailProfile(TWVMailSource* Source, QObject* Owner);
QObject* NewEditorProfile(TWVEditorSource* Source, QObject* Owner);
void RegisterMailSchemes();
// Answers Job with Data of MIME type Type from memory.
void ReplyFromMemory(QWebEngineUrlRequestJob* Job, const QByteArray& Type, const QByteArray& Data);
// What no page of the program may do: open windows, reach the clipboard, files or remote addresses,
// keep local storage, run plug-ins or the PDF viewer, prefetch, use WebGL or capture the screen.
void ShutPageSettings(QWebEngineSettings* S);
void RegisterEditorScheme();
