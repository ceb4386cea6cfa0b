#pragma once
// The configuration dialog: the nine settings in their controls, Save and
// Cancel, the credits strip, the banner and the support button.

#include <QDialog>
#include <memory>
#include <string>

#include "config/credits_clock.h"
#include "config/links.h"
#include "base/services.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace vantlume {

class PictureBox;
class SettingsStore;

// What the dialog uses of the world outside it; tests put stand-ins here.
struct ConfigServices {
  std::unique_ptr<CreditsClock> creditsClock;  // scrolls the credits strip
  LinkOpener open;                             // opens the three outside targets
  QStringList instructionsCandidates;          // where the instructions page may lie
};

// The display's refresh clock, the desktop shell and the usual places.
ConfigServices DefaultConfigServices();

class frmConfig final : public QDialog {
  Q_OBJECT

 public:
  frmConfig(SettingsPort& store, QWidget* owner, ConfigServices services = DefaultConfigServices());
  ~frmConfig() override;

  // Save and Cancel, and every other way the dialog closes, stop the scroll.
  void done(int result) override;

  // The texts Save writes to "gravity" and "edge"; they follow the options
  // only through clicks and the matching at opening, so a stored text that
  // matches no option is written back as it was.
  std::string ChosenGravity;
  std::string ChosenEdge;
  // How far the credits strip has moved up, in twips.
  double CreditsOffset = 0;

  // The strip's top in its viewport, in twips, as last placed.
  double CreditsTop() const { return creditsTop_; }

 private:
  void BuildControls();
  void FitCaptions();
  void Open();
  void ResetCredits();
  void PlaceCredits(double topTwips);
  void OnEdgeClicked(const char* value, bool bouncy);
  void Save();
  void OnCreditsTick();
  void OpenInstructions();

  SettingsPort& store_;
  std::unique_ptr<CreditsClock> Timer1;  // the credits scroll clock
  LinkOpener open_;
  QStringList instructionsCandidates_;
  double dpiX_ = 96;
  double dpiY_ = 96;
  double creditsTop_ = 0;

  QGroupBox* Frame3 = nullptr;
  QRadioButton* grav_norm = nullptr;
  QRadioButton* grav_black = nullptr;
  QRadioButton* grav_flock = nullptr;
  QRadioButton* grav_fract = nullptr;
  QRadioButton* grav_none = nullptr;
  QLabel* Label3 = nullptr;
  QSlider* grav_strength = nullptr;
  QGroupBox* Frame1 = nullptr;
  QLabel* Label5 = nullptr;
  QSlider* speed = nullptr;
  QLabel* Label2 = nullptr;
  QSlider* num_elements = nullptr;
  QCheckBox* adapt = nullptr;
  QCheckBox* kaleido = nullptr;
  QGroupBox* Frame2 = nullptr;
  QRadioButton* edge_curve = nullptr;
  QRadioButton* edge_warp = nullptr;
  QRadioButton* edge_not = nullptr;
  QRadioButton* edge_bounce = nullptr;
  QLabel* Label4 = nullptr;
  QSlider* bounce_strength = nullptr;
  QGroupBox* Frame4 = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* preset = nullptr;
  QPushButton* Command1 = nullptr;
  QPushButton* Command2 = nullptr;
  QFrame* Picture1 = nullptr;
  PictureBox* credits = nullptr;
  PictureBox* Picture2 = nullptr;
  QPushButton* Command3 = nullptr;
};

// Shows the dialog modally over `owner` and waits. True after Save, with the
// settings on the disk; false after Cancel or any other way of closing it.
bool ShowConfiguration(SettingsStore& store, QWidget* owner);

}  // namespace vantlume
