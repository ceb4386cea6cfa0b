#include "config/config_dialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cstdio>

#include "config/credits_clock.h"
#include "config/picture_box.h"
#include "config/twips.h"
#include "qt/settings_store.h"

namespace vantlume {

namespace {
QString Text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A list whose closed popup claims no focus. The popup's list keeps the
// chosen entry as its current item, which the toolkit's accessibility
// (since Qt 6.5 a child of the list's) reports as focused whether the popup
// is open or not: a screen reader would find "(none)" focused beside the
// real focus. So the popup's list has a current item only while it is open.
class ChoiceList final : public QComboBox {
 public:
  explicit ChoiceList(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this] { ForgetPopupCurrent(); });
    // The popup may close after a moment (the style flashes the entry
    // chosen), and without a call of hidePopup (Escape).
    view()->window()->installEventFilter(this);
  }
  void showPopup() override {
    view()->selectionModel()->setCurrentIndex(model()->index(currentIndex(), modelColumn(), rootModelIndex()),
                                              QItemSelectionModel::ClearAndSelect);
    QComboBox::showPopup();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == view()->window() && event->type() == QEvent::Hide) {
      view()->selectionModel()->clearCurrentIndex();
    }
    return QComboBox::eventFilter(watched, event);
  }

 private:
  void ForgetPopupCurrent() {
    if (!view()->isVisible()) view()->selectionModel()->clearCurrentIndex();
  }
};
}  // namespace

ConfigServices DefaultConfigServices(QString settingsPlace, std::function<QString()> saveProblem) {
  return {std::make_unique<RefreshCreditsClock>(), ShellOpener(), InstructionsCandidates(),
          [](QWidget* owner, const QString& text) { QMessageBox::warning(owner, QStringLiteral("Vantlume"), text); },
          std::move(settingsPlace), std::move(saveProblem)};
}

ConfigDialog::ConfigDialog(SettingsPort& store, QWidget* owner, ConfigServices services)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      clock_(std::move(services.creditsClock)),
      open_(std::move(services.open)),
      instructionsCandidates_(std::move(services.instructionsCandidates)),
      tell_(std::move(services.tell)),
      settingsPlace_(std::move(services.settingsPlace)),
      saveProblem_(std::move(services.saveProblem)),
      rules_(store, *this, *clock_) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dpiX_ = screen->logicalDotsPerInchX();
    dpiY_ = screen->logicalDotsPerInchY();
  }
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(QStringLiteral("Configuration"));
  setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  setFixedSize(TwipsToPixels(Twips{kDialogClient}, dpiX_, dpiY_).size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  BuildControls();
  FitCaptions();
  rules_.Build();
  rules_.Open();
  FocusChosenOptions();
}

ConfigDialog::~ConfigDialog() = default;

void ConfigDialog::BuildControls() {
  // The strip lies in the viewport's area inside its border.
  QWidget* insideViewport = nullptr;
  for (const ControlPlace& place : kDialogControls) {
    QWidget* parent = place.Container == Control::None ? this : Widget(place.Container);
    if (place.Kind == ControlKind::Strip) parent = insideViewport;
    const QString caption = Text(place.Caption);
    QWidget* widget = nullptr;
    switch (place.Kind) {
      case ControlKind::Frame:
        widget = new QGroupBox(caption, parent);
        break;
      case ControlKind::Option:
        widget = new QRadioButton(caption, parent);
        break;
      case ControlKind::Label:
        widget = new QLabel(caption, parent);
        break;
      case ControlKind::CheckBox:
        widget = new QCheckBox(caption, parent);
        break;
      case ControlKind::Slider: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        slider->setRange(place.Steps.Least, place.Steps.Greatest);
        slider->setSingleStep(place.Steps.Small);
        slider->setPageStep(place.Steps.Large);
        slider->setTickInterval(place.Steps.TickEvery);
        slider->setTickPosition(QSlider::TicksBelow);
        widget = slider;
        break;
      }
      case ControlKind::List: {
        auto* list = new ChoiceList(parent);
        for (std::string_view entry : kPresetEntries) list->addItem(Text(entry));
        widget = list;
        break;
      }
      case ControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        // Enter presses the button that has the focus, and Save otherwise.
        button->setAutoDefault(true);
        button->setDefault(place.Id == kDefaultButton);
        widget = button;
        break;
      }
      case ControlKind::Viewport: {
        auto* viewport = new QFrame(parent);
        viewport->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        viewport->setLineWidth(2);
        widget = viewport;
        break;
      }
      case ControlKind::Strip:
      case ControlKind::Banner: {
        widget = new PictureBox(
            place.Kind == ControlKind::Strip ? QStringLiteral(":/credits.png") : QStringLiteral(":/banner.png"),
            dpiX_ / 96.0, parent);
        break;
      }
    }
    widget->setObjectName(Text(place.Name));
    widget->setGeometry(TwipsToPixels(Twips{place.At}, dpiX_, dpiY_));
    widget->setToolTip(Text(place.Tooltip));
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      connect(button, &QAbstractButton::clicked, this, [this, id = place.Id] { rules_.Click(id); });
    }
    if (place.Kind == ControlKind::Viewport) {
      insideViewport = new QWidget(widget);
      insideViewport->setGeometry(static_cast<QFrame*>(widget)->contentsRect());
    }
    widgets_[place.Id] = widget;
  }
  // For screen readers and the keyboard: each slider and the list named by
  // the label above it, the pictures by names of their own, Tab in the order
  // of the places.
  for (const ControlLabel& l : kControlLabels) static_cast<QLabel*>(Widget(l.Label))->setBuddy(Widget(l.Labelled));
  for (const ControlName& n : kPictureNames) Widget(n.Id)->setAccessibleName(Text(n.Name));
  for (std::size_t i = 1; i < kTabOrder.size(); ++i) setTabOrder(Widget(kTabOrder[i - 1]), Widget(kTabOrder[i]));
}

void ConfigDialog::FocusChosenOptions() {
  // Tab enters a group of option buttons at the chosen one, and the dialog
  // opens with the focus on the first place Tab reaches.
  QWidget* first = nullptr;
  for (Control id : kTabOrder) {
    auto* option = qobject_cast<QRadioButton*>(Widget(id));
    if (option) option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    QWidget* widget = Widget(id);
    if (!first && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()) first = widget;
  }
  if (first) first->setFocus(Qt::TabFocusReason);
}

void ConfigDialog::FitCaptions() {
  // Fonts differ from desktop to desktop: take the largest size up to 8
  // points at which every caption fits its control. Points follow the
  // logical DPI as the twips do.
  QFont small = font();
  small.setStretch(QFont::SemiCondensed);
  const QList<QWidget*> captioned = findChildren<QWidget*>();
  for (double points = 8; points >= 6; points -= 0.5) {
    small.setPointSizeF(points);
    setFont(small);
    const bool fits = std::all_of(captioned.begin(), captioned.end(), [](const QWidget* w) {
      const bool hasCaption = qobject_cast<const QRadioButton*>(w) ||
                              qobject_cast<const QCheckBox*>(w) || qobject_cast<const QLabel*>(w);
      return !hasCaption || w->sizeHint().width() <= w->width();
    });
    if (fits) break;
  }
  // A frame's line runs through the middle of its caption, as the twip
  // layout expects: the first option sits just below the caption.
  setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.6em; }"
      "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; }"));
}

void ConfigDialog::Set(Control control, int value) {
  QWidget* widget = Widget(control);
  // The strip is a button too, but its value is where it stands.
  if (control == Control::credits) {
    widget->move(0, TwipsToPixels(value, dpiY_));
    widget->show();
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setChecked(value == 1);
  } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
    slider->setValue(value);
  } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
    list->setCurrentIndex(value);
  }
}

int ConfigDialog::Get(Control control) const {
  const QWidget* widget = Widget(control);
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->isChecked() ? 1 : 0;
  if (const auto* slider = qobject_cast<const QSlider*>(widget)) return slider->value();
  if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->currentIndex();
  return 0;
}

void ConfigDialog::SetEnabled(Control control, bool enabled) { Widget(control)->setEnabled(enabled); }

void ConfigDialog::OpenLink(Link target) {
  switch (target) {
    case Link::WebPage:
      open_(WebPageUrl());
      return;
    case Link::SupportMail:
      open_(SupportMailUrl());
      return;
    case Link::Instructions:
      break;
  }
  const std::optional<QUrl> page = FindInstructions(instructionsCandidates_);
  if (!page) {
    // Nothing for the user to see; one line for whoever reads the log.
    std::fprintf(stderr, "vantlume: no instructions page found (looked for %s)\n",
                 qPrintable(instructionsCandidates_.join(QStringLiteral(", "))));
    return;
  }
  open_(*page);
}

void ConfigDialog::SaveFailed() {
  if (!tell_) return;
  QString problem = saveProblem_ ? saveProblem_() : QString();
  if (problem.isEmpty()) problem = QStringLiteral("Make sure you may write to that file and its folder.");
  tell_(this, QStringLiteral("The settings could not be written to the file %1.\n\n%2 Then press Save again, or "
                             "Cancel to close the Configuration window without saving.")
                  .arg(settingsPlace_, problem));
}

void ConfigDialog::Close(bool saved) {
  if (saved) {
    QDialog::accept();
  } else {
    QDialog::reject();
  }
}

void ConfigDialog::reject() {
  // Escape and the window's closing come here; Cancel's click too, through
  // the rules, which close the dialog once.
  if (rules_.Closed()) {
    QDialog::reject();
    return;
  }
  rules_.Dismiss();
}

bool ShowConfiguration(SettingsStore& store, QWidget* owner) {
  // Save writes what the dialog shows even over a file that could not be
  // read; the old one is kept beside it. The saver Save starts is served as
  // ever.
  store.ServeTheDialog(true);
  ConfigDialog dialog(store, owner, DefaultConfigServices(store.FileName(), [&store] { return store.Problem(); }));
  const bool saved = dialog.exec() == QDialog::Accepted;
  store.ServeTheDialog(false);
  return saved;
}

}  // namespace vantlume
