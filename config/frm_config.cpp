#include "config/frm_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cstdio>

#include "config/picture_box.h"
#include "config/twips.h"
#include "settings/readers.h"
#include "qt/settings_store.h"
#include "base/rounding.h"

namespace vantlume {

namespace {
// Sizes in twips that the credits scroll also reads.
constexpr Twips kViewport{1080, 960, 1095, 855};
constexpr Twips kStrip{0, 0, 1095, 13080};
constexpr double kScrollStep = 5;

// A stored number as a control's whole-number value: the saver's reading of
// the key, held inside the control's range (only "elements" reads below it).
int ReadWhole(SettingsPort& store, std::string_view key, int fallback, int least, int greatest) {
  return ToWholeInRange(ReadSettingNumber(store, key, fallback), least, greatest);
}

// "speed" holds halves: 41 is written "20.5", 40 is written "20".
std::string SpeedText(int position) {
  std::string text = std::to_string(position / 2);
  if (position % 2 != 0) text += ".5";
  return text;
}

void SetSlider(QSlider* slider, int least, int greatest, int smallStep, int largeStep,
               int tickEvery) {
  slider->setRange(least, greatest);
  slider->setSingleStep(smallStep);
  slider->setPageStep(largeStep);
  slider->setTickInterval(tickEvery);
  slider->setTickPosition(QSlider::TicksBelow);
}
}  // namespace

ConfigServices DefaultConfigServices() {
  return {std::make_unique<RefreshCreditsClock>(), ShellOpener(), InstructionsCandidates()};
}

frmConfig::frmConfig(SettingsPort& store, QWidget* owner, ConfigServices services)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      store_(store),
      Timer1(std::move(services.creditsClock)),
      open_(std::move(services.open)),
      instructionsCandidates_(std::move(services.instructionsCandidates)) {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dpiX_ = screen->logicalDotsPerInchX();
    dpiY_ = screen->logicalDotsPerInchY();
  }
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(QStringLiteral("Configuration"));
  setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  setFixedSize(TwipsToPixels(Twips{0, 0, 4935, 5355}, dpiX_, dpiY_).size());
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  BuildControls();
  FitCaptions();
  Timer1->OnTick([this] { OnCreditsTick(); });
  Open();
}

frmConfig::~frmConfig() { Timer1->Stop(); }

void frmConfig::BuildControls() {
  const auto place = [this](QWidget* widget, const char* name, Twips at) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(TwipsToPixels(at, dpiX_, dpiY_));
  };
  const auto option = [&](QWidget* frame, const char* name, Twips at, const char* caption,
                           const QString& tip) {
    auto* button = new QRadioButton(QString::fromUtf8(caption), frame);
    place(button, name, at);
    button->setToolTip(tip);
    return button;
  };
  const auto slider = [&](QWidget* frame, const char* name, Twips at, const QString& tip) {
    auto* s = new QSlider(Qt::Horizontal, frame);
    place(s, name, at);
    s->setToolTip(tip);
    return s;
  };
  const auto label = [&](QWidget* frame, const char* name, Twips at, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), frame);
    place(l, name, at);
    return l;
  };
  const auto button = [&](QWidget* parent, const char* name, Twips at, const char* caption,
                          const QString& tip) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    place(b, name, at);
    b->setToolTip(tip);
    // No button is the default: Enter does not save or open anything.
    b->setAutoDefault(false);
    return b;
  };

  Frame3 = new QGroupBox(QStringLiteral("Gravity Type"), this);
  place(Frame3, "Frame3", {120, 120, 2295, 2175});
  grav_norm = option(Frame3, "grav_norm", {120, 240, 1935, 195}, "Normal",
                     QStringLiteral("\"Normal\" -- Everything falls down."));
  grav_black = option(Frame3, "grav_black", {120, 480, 2055, 195}, "Black Hole",
                      QStringLiteral("Everything 'falls' toward the center of the screen."));
  grav_flock = option(Frame3, "grav_flock", {120, 720, 1575, 195}, "Flock",
                      QStringLiteral("Everything falls toward the center of the 'flock'."));
  grav_fract = option(Frame3, "grav_fract", {120, 960, 1695, 255}, "Strange Attraction",
                      QStringLiteral("Each element is drawn toward the elements closest to it."));
  grav_none = option(Frame3, "grav_none", {120, 1200, 1695, 255}, "Weightless",
                     QStringLiteral("No gravitational affect is used."));
  Label3 = label(Frame3, "Label3", {120, 1560, 1575, 255}, "Gravity strength");
  grav_strength = slider(Frame3, "grav_strength", {120, 1800, 1935, 255},
                         QStringLiteral("Strength of the gravity / attraction."));
  SetSlider(grav_strength, 1, 100, 1, 5, 5);

  Frame1 = new QGroupBox(QStringLiteral("Complexity"), this);
  place(Frame1, "Frame1", {2520, 120, 2295, 2175});
  Label5 = label(Frame1, "Label5", {120, 300, 1215, 255}, "Speed limit");
  speed = slider(Frame1, "speed", {120, 540, 2055, 255}, QString());
  SetSlider(speed, 1, 100, 1, 5, 5);
  Label2 = label(Frame1, "Label2", {120, 960, 1575, 255}, "Number of sprites");
  num_elements = slider(Frame1, "num_elements", {120, 1200, 2055, 255},
                        QStringLiteral("Slide to select the number of images to be displayed.  "
                                       "Larger settings will result in a slow display on many "
                                       "computers."));
  SetSlider(num_elements, 4, 200, 1, 15, 10);
  kaleido = new QCheckBox(QStringLiteral("Kaleidoscope"), Frame1);
  place(kaleido, "kaleido", {120, 1800, 1815, 255});
  kaleido->setToolTip(QStringLiteral("Check to enable a kaleidoscope display."));
  // A child of the window that lies over the Complexity frame.
  adapt = new QCheckBox(QStringLiteral("Adaptive Settings"), this);
  place(adapt, "adapt", {2640, 1680, 1575, 255});
  adapt->setToolTip(QStringLiteral(
      "Check this, and the screensaver will find the best number of sprites to display with "
      "the current settings to prevent a slow or 'choppy' display."));

  Frame2 = new QGroupBox(QStringLiteral("Screen Edges"), this);
  place(Frame2, "Frame2", {120, 2280, 2295, 1935});
  edge_curve = option(Frame2, "edge_curve", {120, 240, 2055, 255}, "Curved space",
                      QStringLiteral("Objects passing beyond the edge of the screen will appear "
                                     "at the opposite edge."));
  edge_warp = option(Frame2, "edge_warp", {120, 480, 2055, 255}, "Flypaper",
                     QStringLiteral("Objects reaching the edge of the screen will stop moving, "
                                    "but will still react to any gravity."));
  edge_not = option(Frame2, "edge_not", {120, 720, 1335, 255}, "No effect",
                    QStringLiteral("Items passing the screen edge will continue on as though "
                                   "nothing happened."));
  edge_bounce = option(Frame2, "edge_bounce", {120, 960, 1935, 255}, "Bouncy bouncy",
                       QStringLiteral("Objects hitting the screen edge will bounce off, as "
                                      "though hitting a wall."));
  Label4 = label(Frame2, "Label4", {240, 1320, 1695, 255}, "Bounciness");
  bounce_strength = slider(Frame2, "bounce_strength", {120, 1560, 2055, 255},
                           QStringLiteral("If the screen edges are 'bouncy', use this slider to "
                                          "decide how bouncy they are."));
  SetSlider(bounce_strength, 1, 100, 1, 5, 5);

  Frame4 = new QGroupBox(QString(), this);
  place(Frame4, "Frame4", {2520, 2280, 2295, 1935});
  Label1 = label(Frame4, "Label1", {120, 240, 855, 255}, "Presets");
  preset = new QComboBox(Frame4);
  place(preset, "preset", {120, 480, 2055, 315});
  preset->addItems({QStringLiteral("(none)"), QStringLiteral("Fireworks"),
                    QStringLiteral("Follow the leader"), QStringLiteral("Zone Out"),
                    QStringLiteral("Waterfall")});
  Command1 = button(Frame4, "Command1", {120, 960, 855, 375}, "Save",
                    QStringLiteral("Save these settings."));
  Command2 = button(Frame4, "Command2", {120, 1440, 855, 375}, "Cancel",
                    QStringLiteral("Close this window without making any changes."));

  // The viewport clips the strip to the area inside its border.
  Picture1 = new QFrame(Frame4);
  place(Picture1, "Picture1", kViewport);
  Picture1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Picture1->setLineWidth(2);
  auto* inside = new QWidget(Picture1);
  inside->setGeometry(Picture1->contentsRect());
  credits = new PictureBox(QStringLiteral(":/credits.png"), dpiX_ / 96.0, inside);
  place(credits, "credits", kStrip);
  credits->setToolTip(QStringLiteral("Click for credits and instructions"));

  Picture2 = new PictureBox(QStringLiteral(":/banner.png"), dpiX_ / 96.0, this);
  place(Picture2, "Picture2", {120, 4320, 4695, 495});
  Picture2->setToolTip(QStringLiteral("Click Me!!"));
  Command3 = button(this, "Command3", {120, 4920, 4695, 255}, "Technical support",
                    QStringLiteral("Need help?  Click here!"));

  // When built: Flock and No effect selected, Kaleidoscope checked.
  grav_flock->setChecked(true);
  edge_not->setChecked(true);
  kaleido->setChecked(true);

  const std::pair<QRadioButton*, const char*> gravities[] = {
      {grav_norm, "norm"}, {grav_black, "blackhole"}, {grav_flock, "flock"},
      {grav_fract, "strange"}, {grav_none, "zero"}};
  for (const auto& [option, value] : gravities) {
    connect(option, &QRadioButton::clicked, this, [this, value = value] { ChosenGravity = value; });
  }
  const std::pair<QRadioButton*, const char*> edges[] = {
      {edge_curve, "curve"}, {edge_warp, "warp"}, {edge_not, "none"}, {edge_bounce, "bounce"}};
  for (const auto& [option, value] : edges) {
    connect(option, &QRadioButton::clicked, this,
            [this, value = value, bouncy = option == edge_bounce] { OnEdgeClicked(value, bouncy); });
  }
  connect(Command1, &QPushButton::clicked, this, &frmConfig::Save);
  connect(Command2, &QPushButton::clicked, this, &frmConfig::reject);
  connect(credits, &PictureBox::Clicked, this, [this] {
    // A click while the strip scrolls neither restarts nor speeds it up.
    if (!Timer1->IsRunning()) Timer1->Start();
  });
  connect(Picture2, &PictureBox::Clicked, this, [this] { open_(WebPageUrl()); });
  connect(Command3, &QPushButton::clicked, this, [this] { open_(SupportMailUrl()); });
}

void frmConfig::FitCaptions() {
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

void frmConfig::Open() {
  CreditsOffset = 0;
  ResetCredits();
  adapt->setChecked(ReadWhole(store_, "adaptive", 0, 0, 1) == 1);

  // "strange" when nothing is stored: the mode the saver itself then runs.
  ChosenGravity = store_.ReadSetting("gravity", "strange");
  const std::pair<const char*, QRadioButton*> gravities[] = {
      {"blackhole", grav_black}, {"flock", grav_flock}, {"strange", grav_fract},
      {"zero", grav_none}, {"norm", grav_norm}};
  for (const auto& [value, option] : gravities) {
    if (ChosenGravity == value) {
      option->setChecked(true);
      break;
    }
  }

  ChosenEdge = store_.ReadSetting("edge", "warp");
  bounce_strength->setEnabled(false);
  const std::pair<const char*, QRadioButton*> edges[] = {
      {"none", edge_not}, {"warp", edge_warp}, {"curve", edge_curve}, {"bounce", edge_bounce}};
  for (const auto& [value, option] : edges) {
    if (ChosenEdge == value) {
      option->setChecked(true);
      OnEdgeClicked(value, option == edge_bounce);
      break;
    }
  }

  grav_strength->setValue(ReadWhole(store_, "gravstrngth", 50, 1, 100));
  bounce_strength->setValue(ReadWhole(store_, "bounce", 100, 1, 100));
  num_elements->setValue(ReadWhole(store_, "elements", 125, 4, 200));
  kaleido->setChecked(ReadWhole(store_, "kaleido", 1, 0, 1) == 1);
  // Halves: the slider is at twice the stored speed.
  speed->setValue(ToWholeInRange(ReadSettingNumber(store_, "speed", 20) * 2, 1, 100));
  preset->setCurrentIndex(ReadWhole(store_, "preset", 0, 0, preset->count() - 1));
}

void frmConfig::OnEdgeClicked(const char* value, bool bouncy) {
  ChosenEdge = value;
  // A disabled slider keeps its position, and Save still writes it.
  bounce_strength->setEnabled(bouncy);
}

void frmConfig::Save() {
  const int presetIndex = std::max(preset->currentIndex(), 0);
  store_.WriteSetting("gravity", ChosenGravity);
  store_.WriteSetting("edge", ChosenEdge);
  store_.WriteSetting("bounce", std::to_string(bounce_strength->value()));
  store_.WriteSetting("gravstrngth", std::to_string(grav_strength->value()));
  store_.WriteSetting("elements", std::to_string(num_elements->value()));
  store_.WriteSetting("adaptive", adapt->isChecked() ? "1" : "0");
  store_.WriteSetting("kaleido", kaleido->isChecked() ? "1" : "0");
  store_.WriteSetting("speed", SpeedText(speed->value()));
  store_.WriteSetting("preset", std::to_string(presetIndex));
  accept();
}

void frmConfig::done(int result) {
  Timer1->Stop();
  QDialog::done(result);
}

void frmConfig::ResetCredits() {
  PlaceCredits(0);
  credits->show();
}

void frmConfig::PlaceCredits(double topTwips) {
  creditsTop_ = topTwips;
  credits->move(0, TwipsToPixels(topTwips, dpiY_));
}

void frmConfig::OnCreditsTick() {
  CreditsOffset += kScrollStep;
  const double limit = kStrip.height - kViewport.height;
  if (CreditsOffset >= limit) {
    Timer1->Stop();
    ResetCredits();
    OpenInstructions();
    return;
  }
  PlaceCredits(-CreditsOffset);
}

void frmConfig::OpenInstructions() {
  const std::optional<QUrl> page = FindInstructions(instructionsCandidates_);
  if (!page) {
    // Nothing for the user to see; one line for whoever reads the log.
    std::fprintf(stderr, "vantlume: no instructions page found (looked for %s)\n",
                 qPrintable(instructionsCandidates_.join(QStringLiteral(", "))));
    return;
  }
  open_(*page);
}

bool ShowConfiguration(SettingsStore& store, QWidget* owner) {
  frmConfig dialog(store, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  store.Flush();
  return true;
}

}  // namespace vantlume
