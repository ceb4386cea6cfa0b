#pragma once
// The configuration dialog on Windows: the controls of the designed table
// made from the standard controls, bound to the dialog's rules (frmConfig).
// The keyboard reaches every control in the shared Tab order, the two
// pictures too (Space or Enter clicks them), and Enter elsewhere presses Save.

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "rules/frm_config.h"
#include "win/credits_clock.h"
#include "win/links.h"
#include "win/pictures.h"

namespace vantlume {

// A control's id in the dialog window; tests find the controls by it.
constexpr int ControlId(Control control) { return 101 + static_cast<int>(control); }

// Shows a message over the dialog and returns once the person has read it.
using MessageTeller = std::function<void(HWND owner, const std::wstring& text)>;

// What the dialog uses of the world outside it; tests put stand-ins here.
struct DialogServices {
  std::unique_ptr<CreditsClock> creditsClock;  // scrolls the credits strip
  LinkOpener open;                             // opens the three outside targets
  // Makes the instructions page a file and gives its path.
  std::function<std::optional<std::wstring>()> instructionsPage;
  MessageTeller tell;  // none: nothing is shown
  // Where Save puts the settings, as the message that it could not names it.
  std::wstring settingsPlace;
};

// The monitor's refresh clock, the shell, the page carried by this program
// and message boxes; the settings kept at `settingsPlace`.
DialogServices DefaultDialogServices(std::wstring settingsPlace);

class ConfigDialog final : private DialogView {
 public:
  ConfigDialog(SettingsPort& store, DialogServices services);
  ~ConfigDialog() override;
  ConfigDialog(const ConfigDialog&) = delete;
  ConfigDialog& operator=(const ConfigDialog&) = delete;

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
  const frmConfig& Rules() const { return rules_; }

 private:
  struct PictureView;
  static LRESULT CALLBACK DialogProc(HWND window, UINT message, WPARAM w, LPARAM l);
  static LRESULT CALLBACK PictureProc(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void BuildControls();
  void OrderForTheKeyboard();
  void FitCaptions();
  void OnCommand(int id, int code);
  HWND Item(Control control) const;

  // The controls as the rules see them: the message each kind takes.
  void Set(Control control, int value) override;
  int Get(Control control) const override;
  void SetEnabled(Control control, bool enabled) override;
  // The outcome, then the window goes.
  void Close(bool saved) override;
  // The window goes, after the rules closed the dialog or from outside.
  void Destroy();
  // To the shell, owned by the dialog.
  void OpenLink(Link target) override;
  // A message box over the dialog: what could not be written, what to do.
  void SaveFailed() override;

  std::unique_ptr<CreditsClock> clock_;
  LinkOpener open_;
  std::function<std::optional<std::wstring>()> instructionsPage_;
  MessageTeller tell_;
  std::wstring settingsPlace_;
  std::optional<Picture> creditsPicture_;
  std::optional<Picture> bannerPicture_;
  std::unique_ptr<PictureView> viewportView_;
  std::unique_ptr<PictureView> stripView_;
  std::unique_ptr<PictureView> bannerView_;
  // The captions and tooltips as Windows takes them.
  std::array<std::wstring, kDialogControls.size()> captions_, tips_;
  HWND window_ = nullptr;
  HWND owner_ = nullptr;
  HWND tooltips_ = nullptr;
  HFONT font_ = nullptr;
  double dpi_ = 96;
  Outcome outcome_ = Outcome::Open;
  frmConfig rules_;
};

// Shows the dialog modally over `owner` (none: on its own) and waits. True
// after Save, with the nine settings put on the disk by `store`; false after Cancel,
// Escape or any other way of closing it, with nothing handed over. COM must
// be initialised (the pictures and the shell use it), and the process should
// be aware of each monitor's DPI, or Windows stretches the dialog.
bool ShowConfiguration(SettingsPort& store, HWND owner, DialogServices services);

}  // namespace vantlume
