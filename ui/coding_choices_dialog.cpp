/*
 * Moves one CodingChoices value between the dialog's controls, the settings and form.Coding.
 * InstallCodingChoices loads the remembered value into the form; on OK the menu handler reads the
 * dialog, stores the value and, if it differs from the form's, hands it over and starts a pass.
 * Coder and precision travel as names, and a name that does not parse falls back to the networks
 * and f64. Both ways of reading the choices give a lambda of 0 when the search is off.
 */
#include "ui/coding_choices_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QMenu>
#include <QSettings>
#include <charconv>
#include <cmath>
#include <string>

#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

namespace {

const QString CoderKey = QStringLiteral("Coding/Coder");
const QString WeightsKey = QStringLiteral("Coding/Weights");
const QString SearchKey = QStringLiteral("Coding/Search");
const QString LambdaKey = QStringLiteral("Coding/Lambda");

constexpr double MaxLambda = 1e6;

// In the order of the items of ComboWeights: the constructor uses an index here as the index of
// the item to select.
constexpr WeightPrecision PrecisionChoices[] = {WeightPrecision::F64, WeightPrecision::F32, WeightPrecision::F16,
                                                WeightPrecision::Q8};

// The lambda as text with a point, whatever the locale, and back.
QString LambdaText(double lambda) {
    // to_chars writes the shortest text that reads back as the same double, which fits well within
    // 64 characters.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, lambda).ptr;
    return QString::fromLatin1(buffer, static_cast<int>(end - buffer));
}

// Gives 0 for anything but a whole, finite number from 0 to MaxLambda: an empty text, "12x" and
// "-1" all end as 0.
double LambdaOf(const QString& text) {
    const std::string bytes = text.toStdString();
    double value = 0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    // from_chars stops at the first character it can't use without an error, hence the check of
    // the end; it also accepts "inf" and "nan", hence isfinite.
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value) || value < 0 ||
        value > MaxLambda)
        return 0;
    return value;
}

}  // namespace

TCodingChoicesDialog::TCodingChoicesDialog(const CodingChoices& choices, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CodingChoicesDialog"));
    setWindowTitle(QStringLiteral("Nastavení kódování"));
    auto* layout = new QFormLayout(this);

    coder_ = new QComboBox(this);
    coder_->setObjectName(QStringLiteral("ComboCoder"));
    // The second argument is the item's data, the name that Choices() parses, so the visible text
    // can change freely.
    coder_->addItem(QStringLiteral("naučené sítě"), QString::fromLatin1(CoderName(CoderKind::Network)));
    coder_->addItem(QStringLiteral("lineární základ (hlavní komponenty, PCA)"),
                    QString::fromLatin1(CoderName(CoderKind::Pca)));
    coder_->setCurrentIndex(choices.Coder == CoderKind::Pca ? 1 : 0);
    layout->addRow(QStringLiteral("Kodér:"), coder_);

    weights_ = new QComboBox(this);
    weights_->setObjectName(QStringLiteral("ComboWeights"));
    weights_->addItem(QStringLiteral("f64 (přesně)"), QStringLiteral("f64"));
    weights_->addItem(QStringLiteral("f32"), QStringLiteral("f32"));
    weights_->addItem(QStringLiteral("f16"), QStringLiteral("f16"));
    weights_->addItem(QStringLiteral("q8 (bajt na váhu)"), QStringLiteral("q8"));
    for (int i = 0; i < 4; ++i)
        if (PrecisionChoices[i] == choices.Weights) weights_->setCurrentIndex(i);
    layout->addRow(QStringLiteral("Přesnost vah v souboru:"), weights_);

    search_ = new QCheckBox(QStringLiteral("Hledat každému bloku lepší kód"), this);
    search_->setObjectName(QStringLiteral("CheckSearch"));
    search_->setChecked(choices.Search);
    layout->addRow(search_);

    lambda_ = new QDoubleSpinBox(this);
    lambda_->setObjectName(QStringLiteral("SpinLambda"));
    // The range is set before the value, because a spin box starts with a maximum of 99.99 and
    // would cut a larger lambda.
    lambda_->setRange(0, MaxLambda);
    lambda_->setDecimals(2);
    lambda_->setValue(choices.Lambda);
    // The toggled signal reports changes only, so the starting state is set here.
    lambda_->setEnabled(choices.Search);
    lambda_->setToolTip(QStringLiteral("Kolik čtvercové chyby smí stát jeden ušetřený bit kódu"));
    connect(search_, &QCheckBox::toggled, lambda_, &QWidget::setEnabled);
    layout->addRow(QStringLiteral("Váha bitů při hledání:"), lambda_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("CodingChoicesButtons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

CodingChoices TCodingChoicesDialog::Choices() const {
    CodingChoices choices;
    choices.Coder = ParseCoder(coder_->currentData().toString().toStdString()).value_or(CoderKind::Network);
    choices.Weights =
        ParsePrecision(weights_->currentData().toString().toStdString()).value_or(WeightPrecision::F64);
    choices.Search = search_->isChecked();
    // A number left in the disabled box is not passed on.
    choices.Lambda = choices.Search ? lambda_->value() : 0;
    return choices;
}

CodingChoices RememberedCodingChoices() {
    // Opens the store by the organization and application names, so the application object must
    // have set both before this runs.
    const QSettings settings;
    CodingChoices choices;
    choices.Coder = ParseCoder(settings.value(CoderKey).toString().toStdString()).value_or(CoderKind::Network);
    choices.Weights =
        ParsePrecision(settings.value(WeightsKey).toString().toStdString()).value_or(WeightPrecision::F64);
    choices.Search = settings.value(SearchKey, false).toBool();
    choices.Lambda = choices.Search ? LambdaOf(settings.value(LambdaKey).toString()) : 0;
    return choices;
}

void RememberCodingChoices(const CodingChoices& choices) {
    QSettings settings;
    settings.setValue(CoderKey, QString::fromLatin1(CoderName(choices.Coder)));
    settings.setValue(WeightsKey, QString::fromLatin1(PrecisionName(choices.Weights)));
    settings.setValue(SearchKey, choices.Search);
    settings.setValue(LambdaKey, LambdaText(choices.Lambda));
}

// form.Coding is filled before the menu entry exists, so the dialog starts from the remembered
// choices.
void InstallCodingChoices(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    form.Coding = RememberedCodingChoices();
    auto* action = frame.MenuNetwork->addAction(QStringLiteral("Nastavení &kódování…"));
    action->setObjectName(QStringLiteral("ActionCodingSettings"));
    action->setToolTip(
        QStringLiteral("Jak se obrázek kóduje: obnovený obrázek, komprimovaný soubor a křivka kvality"));
    QObject::connect(action, &QAction::triggered, &frame, [&frame, &form, action] {
        RunHandler([&] {
            TCodingChoicesDialog dialog(form.Coding, &frame);
            if (dialog.exec() != QDialog::Accepted) return;
            const CodingChoices chosen = dialog.Choices();
            // Stored before the comparison, so that OK without a change still makes the form's
            // current choices the remembered ones.
            RememberCodingChoices(chosen);
            // Equal choices need no new pass.
            if (chosen == form.Coding) return;
            // The rebuilt picture becomes the one a file of the new choices decodes to.
            form.Coding = chosen;
            form.ButtonVypocetClick(action);
        });
    });
    frame.DisableDuringPass(action);
}
