#pragma once
// The configuration dialog on Qt: the controls of the designed table as
// widgets, bound to the dialog's rules (frmConfig).

#include <QDialog>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "config/links.h"
#include "rules/frm_config.h"

class QAbstractButton;
class QSlider;

namespace vantlume {

class SettingsStore;

// Shows a message over the dialog and returns once the person has read it.
using MessageTeller = std::function<void(QWidget* owner, const QString& text)>;

// What the dialog uses of the world outside it; tests put stand-ins here.
struct ConfigServices {
  std::unique_ptr<CreditsClock> creditsClock;  // scrolls the credits strip
  LinkOpener open;                             // opens the three outside targets
  QStringList instructionsCandidates;          // where the instructions page may lie
  MessageTeller tell;                          // none: nothing is shown
  // Where Save puts the settings, as the message that it could not names it.
  QString settingsPlace;
  // Why Save could not, and what to do, in a sentence or two; none, or an
  // empty one, says to make sure the place may be written.
  std::function<QString()> saveProblem;
};

// The display's refresh clock, the desktop shell, the usual places and
// message boxes; the settings kept in the file `settingsPlace`, and why Save
// could not write them from `saveProblem`.
ConfigServices DefaultConfigServices(QString settingsPlace, std::function<QString()> saveProblem = {});

class ConfigDialog final : public QDialog, private DialogView {
  Q_OBJECT

 public:
  ConfigDialog(SettingsPort& store, QWidget* owner, ConfigServices services);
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
  // A message box over the dialog: the file that could not be written, what
  // to do.
  void SaveFailed() override;

  std::unique_ptr<CreditsClock> clock_;
  LinkOpener open_;
  QStringList instructionsCandidates_;
  MessageTeller tell_;
  QString settingsPlace_;
  std::function<QString()> saveProblem_;
  double dpiX_ = 96;
  double dpiY_ = 96;
  std::map<Control, QWidget*> widgets_;
  frmConfig rules_;
};

// Shows the dialog modally over `owner` and waits. True after Save, with the
// settings on the disk; false after Cancel or any other way of closing it.
bool ShowConfiguration(SettingsStore& store, QWidget* owner);

}  // namespace vantlume
