/*
 * Keeps the learning options between program starts, lets the user edit them and warns when
 * learning has failed. InstallLearningSettings loads the remembered options into form.Learning,
 * and its menu action opens the dialog on them; only OK carries the dialog's options back to the
 * form and into QSettings. Enum options are kept as their NameOf text, both in the settings and as
 * item data of the combo boxes, so the same Parse functions read both. LearningFault judges a
 * whole set of options, after loading and before OK closes the dialog.
 */
#include "ui/learning_settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>
#include <charconv>
#include <string>

#include "quality/learning_check.h"
#include "ui/controls.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/pass_report.h"

namespace {

// QSettings takes the slash as the border between group and key, so all the options lie in one
// group.
QString Key(const char* name) { return QString::fromLatin1(LearningSettingsGroup) + '/' + QString::fromLatin1(name); }

// to_chars writes the shortest text that reads back as the same double, with a point in any
// locale: 0.1 becomes "0.1". Such a text fits into 32 characters. No terminating zero is written,
// so the length is passed on.
QString NumberText(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// The remembered text of `name` read by `parse` into `value`; anything unreadable keeps it.
template <typename Parse, typename Value>
void Recall(const QSettings& settings, const char* name, Parse parse, Value& value) {
    // A missing key gives an empty text, which the number, flag and batch parsers refuse, so the
    // option keeps its default.
    const std::string text = settings.value(Key(name)).toString().toStdString();
    if (const auto parsed = parse(text)) value = *parsed;
}

// Accepts a text only if all of it is a number. For "0.01x" or "0,01" from_chars stops before the
// end, the pointers differ and nothing is returned; a number too large for a double is refused
// through ec.
std::optional<double> ParseNumber(const std::string& text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseFlag(const std::string& text) {
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

// As ParseNumber, but for a whole number: "16.5" stops at the point and is refused, and so is a
// value that does not fit into an int.
std::optional<int> ParseBatch(const std::string& text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Each item shows its text and carries the choice's NameOf name as data. Choose and Chosen go by
// that data, so the order and wording of the items can change without touching them.
template <typename Choice>
QComboBox* ChoiceBox(const char* objectName, std::initializer_list<std::pair<Choice, const char*>> items,
                     QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    for (const auto& [choice, text] : items)
        box->addItem(QString::fromUtf8(text), QString::fromUtf8(std::string(NameOf(choice)).c_str()));
    return box;
}

// Reads the choice back from the item data. Data that parse refuses gives Choice{}, the enum's
// zero value.
template <typename Choice, typename Parse>
Choice Chosen(const QComboBox* box, Parse parse) {
    return parse(box->currentData().toString().toStdString()).value_or(Choice{});
}

// The name must be among the box's items: findData returns -1 for one that is not, and
// setCurrentIndex(-1) leaves the box with nothing chosen.
template <typename Choice>
void Choose(QComboBox* box, Choice choice) {
    box->setCurrentIndex(box->findData(QString::fromUtf8(std::string(NameOf(choice)).c_str())));
}

}  // namespace

// Each option is read by itself, so one unreadable text costs only that option. The result is then
// judged as a whole: if the options do not go together, all of them are dropped for the defaults,
// also those that were read well.
LearningOptions RememberedLearning() {
    const QSettings settings;
    LearningOptions options;
    Recall(settings, "Rate", ParseNumber, options.Rate);
    Recall(settings, "Momentum", ParseNumber, options.Momentum);
    Recall(settings, "Init", ParseInit, options.Init);
    Recall(settings, "Optimizer", ParseOptimizer, options.Optimizer);
    Recall(settings, "Batch", ParseBatch, options.Batch);
    Recall(settings, "Schedule", ParseSchedule, options.Schedule);
    Recall(settings, "Backprop", ParseBackprop, options.Backprop);
    Recall(settings, "Linear", ParseFlag, options.Linear);
    return LearningFault(options).empty() ? options : LearningOptions{};
}

// The keys and text forms must match what RememberedLearning reads. A key renamed here alone would
// be missing there, and its option would quietly fall back to the default.
void RememberLearning(const LearningOptions& options) {
    QSettings settings;
    settings.setValue(Key("Rate"), NumberText(options.Rate));
    settings.setValue(Key("Momentum"), NumberText(options.Momentum));
    settings.setValue(Key("Init"), QString::fromLatin1(std::string(NameOf(options.Init)).c_str()));
    settings.setValue(Key("Optimizer"), QString::fromLatin1(std::string(NameOf(options.Optimizer)).c_str()));
    settings.setValue(Key("Batch"), QString::number(options.Batch));
    settings.setValue(Key("Schedule"), QString::fromLatin1(std::string(NameOf(options.Schedule)).c_str()));
    settings.setValue(Key("Backprop"), QString::fromLatin1(std::string(NameOf(options.Backprop)).c_str()));
    settings.setValue(Key("Linear"), options.Linear ? QStringLiteral("1") : QStringLiteral("0"));
}

TLearningSettingsDialog::TLearningSettingsDialog(const LearningOptions& options, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LearningSettingsDialog"));
    setWindowTitle(QStringLiteral("Nastavení učení"));
    Rate = new QDoubleSpinBox(this);
    Rate->setObjectName(QStringLiteral("SpinRate"));
    // Set before the range: with the default of two decimals the lower limit 0.00001 would be
    // rounded to 0.
    Rate->setDecimals(5);
    Rate->setRange(0.00001, 10);
    Rate->setSingleStep(0.001);
    Momentum = new QDoubleSpinBox(this);
    Momentum->setObjectName(QStringLiteral("SpinMomentum"));
    Momentum->setDecimals(3);
    Momentum->setRange(0, 0.999);
    Momentum->setSingleStep(0.05);
    Init = ChoiceBox<LearningInit>(
        "ComboInit",
        {{LearningInit::Designed, "navržené (±1)"},
         {LearningInit::FanIn, "podle vstupů vrstvy (Glorot)"},
         {LearningInit::Pca, "z lineárního základu (PCA)"}},
        this);
    Optimizer = ChoiceBox<LearningOptimizer>(
        "ComboOptimizer", {{LearningOptimizer::Designed, "navržený (setrvačnost)"}, {LearningOptimizer::Adam, "Adam"}},
        this);
    Batch = new QSpinBox(this);
    Batch->setObjectName(QStringLiteral("SpinBatch"));
    Batch->setRange(1, MaxLearningBatch);
    Schedule = ChoiceBox<LearningSchedule>(
        "ComboSchedule", {{LearningSchedule::None, "stálá"}, {LearningSchedule::Cosine, "klesá po kosinu k 0"}}, this);
    Backprop = ChoiceBox<LearningBackprop>(
        "ComboBackprop",
        {{LearningBackprop::Designed, "navržená (váhy i prahy)"}, {LearningBackprop::Exact, "přesný gradient"}}, this);
    Linear = new QCheckBox(QStringLiteral("lineární vrstva kódu a výstupu"), this);
    Linear->setObjectName(QStringLiteral("CheckLinear"));
    Fault = new QLabel(this);
    Fault->setObjectName(QStringLiteral("LabelLearningFault"));
    Fault->setStyleSheet(QStringLiteral("color: #b00000"));
    Fault->setWordWrap(true);
    Fault->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Rychlost učení:"), Rate);
    form->addRow(QStringLiteral("Setrvačnost:"), Momentum);
    form->addRow(QStringLiteral("Počáteční váhy:"), Init);
    form->addRow(QStringLiteral("Krok učení:"), Optimizer);
    form->addRow(QStringLiteral("Bloků na změnu vah:"), Batch);
    form->addRow(QStringLiteral("Rychlost během průchodu:"), Schedule);
    form->addRow(QStringLiteral("Chyba skrytých neuronů:"), Backprop);
    form->addRow(QStringLiteral("Vrstvy kódu a výstupu:"), Linear);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Buttons with the reset role emit neither accepted nor rejected, so this one and the next
    // leave the dialog open. They only refill the fields; nothing is kept until OK.
    QPushButton* recommended = buttons->addButton(QStringLiteral("Doporučené"), QDialogButtonBox::ResetRole);
    recommended->setObjectName(QStringLiteral("ButtonRecommended"));
    QPushButton* designed = buttons->addButton(QStringLiteral("Navržené"), QDialogButtonBox::ResetRole);
    designed->setObjectName(QStringLiteral("ButtonDesigned"));
    connect(recommended, &QPushButton::clicked, this, [this] { Show(RecommendedLearning()); });
    connect(designed, &QPushButton::clicked, this, [this] { Show(LearningOptions{}); });
    // Choices that do not go together are named, and OK waits for them to change.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const std::string fault = LearningFault(Options());
        Fault->setText(QString::fromStdString(fault));
        Fault->setVisible(!fault.empty());
        // The box's accepted signal is not tied to QDialog::accept directly, so this is the one
        // way to close with OK, and the caller gets only options without a fault.
        if (fault.empty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Fault);
    layout->addWidget(buttons);
    // The combo boxes must have their items by now, because Choose looks the values up among them.
    Show(options);
}

// The spin boxes round to their decimals and hold values to their ranges, so Options() may differ
// a little from what was shown: a rate of 0.0012345 becomes 0.00123.
void TLearningSettingsDialog::Show(const LearningOptions& options) {
    Rate->setValue(options.Rate);
    Momentum->setValue(options.Momentum);
    Choose(Init, options.Init);
    Choose(Optimizer, options.Optimizer);
    Batch->setValue(options.Batch);
    Choose(Schedule, options.Schedule);
    Choose(Backprop, options.Backprop);
    Linear->setChecked(options.Linear);
}

// Reads the fields as they stand, also when the choices do not go together; the OK handler passes
// the result to LearningFault before it closes the dialog.
LearningOptions TLearningSettingsDialog::Options() const {
    LearningOptions options;
    options.Rate = Rate->value();
    options.Momentum = Momentum->value();
    options.Init = Chosen<LearningInit>(Init, ParseInit);
    options.Optimizer = Chosen<LearningOptimizer>(Optimizer, ParseOptimizer);
    options.Batch = Batch->value();
    options.Schedule = Chosen<LearningSchedule>(Schedule, ParseSchedule);
    options.Backprop = Chosen<LearningBackprop>(Backprop, ParseBackprop);
    options.Linear = Linear->isChecked();
    return options;
}

void InstallLearningSettings(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    // Loaded before the action exists, so the first dialog already opens with the remembered
    // options.
    form.Learning = RememberedLearning();
    auto* action = frame.MenuNetwork->addAction(QStringLiteral("Nastavení &učení…"));
    action->setObjectName(QStringLiteral("ActionLearningSettings"));
    QObject::connect(action, &QAction::triggered, &form, [&form, &frame] {
        // Capturing by reference is fine here, since RunHandler calls the function before it
        // returns. An exception from the dialog or from saving ends up in the error display.
        RunHandler([&] {
            TLearningSettingsDialog dialog(form.Learning, &frame);
            // Cancel leaves both form.Learning and the stored settings as they were.
            if (dialog.exec() != QDialog::Accepted) return;
            form.Learning = dialog.Options();
            RememberLearning(form.Learning);
        });
    });
    frame.DisableDuringPass(action);

    // After every compression pass: a word in the status bar when learning has failed.
    auto* failed = new QLabel(&frame);
    failed->setObjectName(QStringLiteral("LabelLearningFailed"));
    failed->setStyleSheet(QStringLiteral("color: #b00000"));
    failed->hide();
    frame.statusBar()->addWidget(failed);
    QObject::connect(&form, &TFormBase::CompressionPassDone, failed, [&form, failed](const PassReport& report) {
        const Picture& source = form.ImageSource->Bitmap;
        const Picture& rebuilt = form.ImageDestination->Bitmap;
        // Networks that have not learnt yet have not failed.
        const bool measurable = report.Result.ValueCount > 0 && report.PatternCount > 0 &&
                                source.Width == rebuilt.Width && source.Height == rebuilt.Height;
        // The check gets the settings carried by the report rather than form.Learning, so it goes
        // by what the pass itself reports. Passes that cannot be measured skip CheckLearning and
        // use a default LearningCheck.
        const LearningCheck check =
            measurable ? CheckLearning(EncodingNetwork, source, rebuilt, report.Settings) : LearningCheck{};
        // Set after each pass, so a warning from an earlier pass disappears as soon as a check no
        // longer fails. The text is changed only on failure; a hidden label may keep the old one.
        failed->setVisible(check.Failed());
        if (check.Failed())
            failed->setText(QString::fromStdString(LearningFailureText(check)) +
                            QStringLiteral(" Zkuste Síť → Nastavení učení… → Doporučené."));
    });
}
