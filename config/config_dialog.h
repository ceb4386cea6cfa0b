#pragma once
// The configuration dialog on Qt: the controls of the designed table as
// widgets, bound to the dialog's rules (frmConfig).

#include <QDialog>
#include <QStringList>
#include <map>
#include <memory>

#include "config/links.h"
#include "rules/frm_config.h"

class QAbstractButton;
class QSlider;

namespace vantlume {

class SettingsStore;

// What the dialog uses of the world outside it; tests put stand-ins here.
struct ConfigServices {
  std::unique_ptr<CreditsClock> creditsClock;  // scrolls the credits strip
  LinkOpener open;                             // opens the three outside targets
  QStringList instructionsCandidates;          // where the instructions page may lie
};

// The display's refresh clock, the desktop shell and the usual places.
ConfigServices DefaultConfigServices();

class ConfigDialog final : public QDialog, private DialogView {
  Q_OBJECT

 public:
  ConfigDialog(SettingsPort& store, QWidget* owner, ConfigServices services = DefaultConfigServices());
  ~ConfigDialog() override;

  // Every way of closing but Save is as Cancel.
  void reject() override;

  const frmConfig& Rules() const { return rules_; }

 private:
  void BuildControls();
  void FitCaptions();
  void FocusChosenOptions();
  QWidget* Widget(Control control) const { return widgets_.at(control); }

  // The widgets as the rules see them.
  void Set(Control control, int value) override;
  int Get(Control control) const override;
  void SetEnabled(Control control, bool enabled) override;
  // The web page, the mail and the instructions page through the shell.
  void OpenLink(Link target) override;
  // accept() or reject() of the dialog.
  void Close(bool saved) override;

  std::unique_ptr<CreditsClock> clock_;
  LinkOpener open_;
  QStringList instructionsCandidates_;
  double dpiX_ = 96;
  double dpiY_ = 96;
  std::map<Control, QWidget*> widgets_;
  frmConfig rules_;
};

// Shows the dialog modally over `owner` and waits. True after Save, with the
// settings on the disk; false after Cancel or any other way of closing it.
bool ShowConfiguration(SettingsStore& store, QWidget* owner);

}  // namespace vantlume
