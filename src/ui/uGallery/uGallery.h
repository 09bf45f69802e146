// uGallery.h — every control of the kit in every kind and state, in the current theme, with a
// chooser over the preset themes: the reference the windows are compared against.
#pragma once
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <string>

class TFlatCombo;
class QScrollArea;
class QVBoxLayout;

class TGalleryForm : public QWidget {
  Q_OBJECT
public:
  explicit TGalleryForm(QWidget* Parent = nullptr);
  void UseTheme(const std::string& Name);  // a preset's colours, applied without rebuilding
  int FullHeight() const;                  // the window height that shows the whole page
  QPixmap PagePicture();                   // the window with its whole page, whatever the screen's height

private:
  void AddButtons(QVBoxLayout* Page);
  void AddVariants(QVBoxLayout* Page);
  void AddChoices(QVBoxLayout* Page);
  void AddInputs(QVBoxLayout* Page);
  void AddMenus(QVBoxLayout* Page);
  void AddRoles(QVBoxLayout* Page);
  void AddDrawing(QVBoxLayout* Page);

  QWidget* FBar = nullptr;  // the theme chooser's bar above the page
  TFlatCombo* FTheme = nullptr;
  QScrollArea* FScroll = nullptr;
};

// `tovanmail --gallery [--theme NAME] [--lang CODE] [--shot FILE.png]`: runs the gallery until its
// window closes, or saves one picture of its whole page and ends. An empty theme is "Nachtblauw", a
// negative language the one start-up would choose, an empty file no picture.
int RunGallery(int argc, char** argv, const std::string& ThemeName, int32_t LangIdx, const std::string& ShotFile);
