// uGallery.h — every control of the kit in every kind and state, in the current theme, with a
// chooser over the preset themes: the reference the windows are compared against.
#pragma once
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <string>

class TFlatCombo;
class QScrollArea;

class TGalleryForm : public QWidget {
  Q_OBJECT
public:
  explicit TGalleryForm(QWidget* Parent = nullptr);
  void UseTheme(const std::string& Name);  // a preset's colours, applied without rebuilding
  int FullHeight() const;                  // the window height that shows the whole page
  QPixmap PagePicture();                   // the window with its whole page, whatever the screen's height

private:
  int AddButtons(QWidget* Page, int Y);
  int AddVariants(QWidget* Page, int Y);
  int AddChoices(QWidget* Page, int Y);
  int AddInputs(QWidget* Page, int Y);
  int AddMenus(QWidget* Page, int Y);
  int AddRoles(QWidget* Page, int Y);
  int AddDrawing(QWidget* Page, int Y);

  TFlatCombo* FTheme = nullptr;
  QScrollArea* FScroll = nullptr;
};

// `tovanmail --gallery [--theme NAME] [--lang CODE] [--shot FILE.png]`: runs the gallery until its
// window closes, or saves one picture of its whole page and ends. An empty theme is "Nachtblauw", a
// negative language the one start-up would choose, an empty file no picture.
int RunGallery(int argc, char** argv, const std::string& ThemeName, int32_t LangIdx, const std::string& ShotFile);
