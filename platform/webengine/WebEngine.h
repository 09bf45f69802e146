// platform/webengine/WebEngine.h — the parts of the web engine module, behind its entry point.
#pragma once
#include "platform/webview/WebEngineModule.h"

TWVEnginePage* NewEnginePage(const TWVPageOptions& Options, TWVPageEvents* Events, QObject* Owner, QWidget* Parent);
TWVMailProfile* NewMailProfile(TWVMailSource* Source, QObject* Owner);
QObject* NewEditorProfile(TWVEditorSource* Source, QObject* Owner);
void RegisterMailSchemes();
void RegisterEditorScheme();
