#pragma once
// The configuration dialog on Windows, built in code from the standard
// controls: the nine settings in their controls, Save and Cancel, the
// credits strip, the banner and the support button. It behaves as the Qt
// dialog does; only the store it reads and writes is handed in.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/services.h"
#include "win/credits_clock.h"
#include "win/links.h"
#include "win/pictures.h"

namespace vantlume {

// The controls' ids, by their names; tests find the controls by them.
namespace control {
enum : int {
  Frame3 = 101, grav_norm, grav_black, grav_flock, grav_fract, grav_none, Label3, grav_strength,
  Frame1, Label5, speed, Label2, num_elements, kaleido, adapt,
  Frame2, edge_curve, edge_warp, edge_not, edge_bounce, Label4, bounce_strength,
  Frame4, Label1, preset, Command1, Command2, Picture1, credits, Picture2, Command3,
};
}  // namespace control

// What the dialog uses of the world outside it; tests put stand-ins here.
struct DialogServices {
  std::unique_ptr<CreditsClock> creditsClock;  // scrolls the credits strip
  LinkOpener open;                             // opens the three outside targets
  // Makes the instructions page a file and gives its path.
  std::function<std::optional<std::wstring>()> instructionsPage;
};

// The monitor's refresh clock, the shell, and the page carried by this
// program.
DialogServices DefaultDialogServices();

class frmConfig {
 public:
  frmConfig(SettingsPort& store, DialogServices services);
  ~frmConfig();
  frmConfig(const frmConfig&) = delete;
  frmConfig& operator=(const frmConfig&) = delete;

  // Makes the dialog on the monitor of `owner` (the primary one without an
  // owner), centred there, reads the settings into it and shows it. The
  // owner is disabled until the dialog closes. False when Windows refuses
  // to make the window.
  bool Create(HWND owner);

  enum class Outcome { Open, Saved, Cancelled };
  Outcome Result() const { return outcome_; }
  HWND Window() const { return window_; }
  // The DPI the twips were converted at.
  double Dpi() const { return dpi_; }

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
  struct PictureView;
  static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void BuildControls();
  void FitCaptions();
  void Open();
  void OnCommand(int id, int code);
  void OnEdgeClicked(const char* value, bool bouncy);
  void Save();
  void Close(Outcome outcome);
  void ResetCredits();
  void PlaceCredits(double topTwips);
  void OnCreditsTick();
  void OpenInstructions();
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  SettingsPort& store_;
  std::unique_ptr<CreditsClock> Timer1;  // the credits scroll clock
  LinkOpener open_;
  std::function<std::optional<std::wstring>()> instructionsPage_;
  std::optional<Picture> creditsPicture_;
  std::optional<Picture> bannerPicture_;
  std::unique_ptr<PictureView> viewportView_;
  std::unique_ptr<PictureView> stripView_;
  std::unique_ptr<PictureView> bannerView_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  HWND tooltips_ = nullptr;
  HWND strip_ = nullptr;
  HFONT font_ = nullptr;
  double dpi_ = 96;
  double creditsTop_ = 0;
  Outcome outcome_ = Outcome::Open;
};

// Shows the dialog modally over `owner` (none: on its own) and waits. True
// after Save, with the nine settings handed to `store`; false after Cancel,
// Escape or any other way of closing it, with nothing handed over. COM must
// be initialised (the pictures and the shell use it), and the process should
// be aware of each monitor's DPI, or Windows stretches the dialog.
bool ShowConfiguration(SettingsPort& store, HWND owner,
                       DialogServices services = DefaultDialogServices());

}  // namespace vantlume
