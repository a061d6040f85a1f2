/*
 * Lays other views over the rebuilt picture without changing its bitmap: the difference, the block
 * errors, or the source while Space is held. Events arrive through eventFilter, which sends paints
 * to Paint, tool tips to ToolTipAt and keys to Key; a result of true replaces the usual handling.
 * Each finished pass leaves its settings in settings_ and drops errors_, which Errors() measures
 * again when the legend, a tool tip or the block error view needs it.
 */
#include "ui/destination_views.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <string>

#include "coder/blocks.h"
#include "text/numbers.h"
#include "ui/controls.h"
#include "ui/form_base.h"
#include "ui/picture_measures.h"

namespace {

// The picture's own bytes as an image: nothing is copied.
QImage ImageOf(const Picture& picture) {
    // The image must not outlive the picture or a change of its buffer. The line length is given
    // because QImage otherwise expects lines padded to 4 bytes: 5 pixels take 15 bytes here, not
    // 16.
    return QImage(picture.Rgb.data(), picture.Width, picture.Height, picture.Width * 3, QImage::Format_RGB888);
}

bool Usable(const Picture& picture) { return picture.Width > 0 && picture.Height > 0 && picture.IsValid(); }

bool SameSize(const Picture& a, const Picture& b) { return a.Width == b.Width && a.Height == b.Height; }

// The level of every code value the coding network gives the block at (bx, by), as the
// compression pass codes it. A forward computation of its own leaves the network's neurons
// as the pass left them.
std::string CodeLevelsText(const KAVO_NETWORK& encoding, const Picture& source, const PassSettings& settings, int bx,
                           int by) {
    const int mid = MiddleLayer(encoding);
    // Layer 0 takes the block itself, so a middle layer of 0 means there is no code to show.
    if (mid == 0) return "";
    KAVO_DATA block(LayerSize(encoding, 0));
    FillBlockToCode(encoding.HasClampedLayers(), source, bx, by, settings.BlockX, settings.BlockY, block);
    KAVO_FORWARD forward(encoding);
    forward.Run(block);
    // Made from the settings of the pass, so the outputs fall on the same levels as they did
    // there.
    const CodeQuantizer quantizer(settings.Levels, settings.Bits);
    const double* outputs = forward.Outputs(mid);
    std::string text;
    for (int q = 0; q < forward.Count(mid); ++q) {
        if (q > 0) text += ' ';
        text += std::to_string(quantizer.Index(outputs[q]));
    }
    return text;
}

}  // namespace

TDestinationViews::TDestinationViews(TFormBase& form)
    : QObject(&form), form_(form), formWidget_(&form), destination_(form.ImageDestination) {
    form.ImageDestination->installEventFilter(this);
    // Key events go to the widget with the focus, so Space can be caught only by a filter on the
    // whole application.
    qApp->installEventFilter(this);
    connect(&form, &TFormBase::CompressionPassDone, this, &TDestinationViews::PassDone);

    legend_ = new QWidget;
    legend_->setObjectName(QStringLiteral("BlockErrorLegend"));
    auto* layout = new QHBoxLayout(legend_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("0 %"), legend_));
    auto* scale = new QLabel(legend_);
    scale->setPixmap(QPixmap::fromImage(ErrorLegend(80, 10)));
    layout->addWidget(scale);
    legendLargest_ = new QLabel(legend_);
    legendLargest_->setObjectName(QStringLiteral("BlockErrorLegendLargest"));
    layout->addWidget(legendLargest_);
    legend_->hide();
}

TDestinationViews::~TDestinationViews() = default;

void TDestinationViews::SetView(DestinationView view) {
    if (view == current_) return;
    current_ = view;
    // Switching to the block errors may measure them here, before the repaint needs them.
    ShowLegend();
    form_.ImageDestination->update();
    emit ViewChanged(view);
}

void TDestinationViews::PassDone(const PassReport& report) {
    // Kept because the controls may show other settings by the time a tool tip or view needs the
    // block size.
    settings_ = report.Settings;
    errors_.reset();
    ShowLegend();
}

// Measures on first use and keeps the result until a pass ends or the picture's size changes. The
// reference is valid only until then.
const BlockErrors& TDestinationViews::Errors() {
    // A new picture without a pass (networks too small to code) has other blocks.
    const Picture& rebuilt = form_.ImageDestination->Bitmap;
    if (errors_ && (errors_->Width != rebuilt.Width || errors_->Height != rebuilt.Height)) errors_.reset();
    if (!errors_) {
        // Before the first pass there are no settings to follow, so the default block size is
        // used.
        const PassSettings settings = settings_.value_or(PassSettings{});
        errors_ = MeasureBlockErrors(form_.ImageSource->Bitmap, form_.ImageDestination->Bitmap, settings.BlockX,
                                     settings.BlockY);
    }
    return *errors_;
}

void TDestinationViews::ShowLegend() {
    const bool shown = current_ == DestinationView::BlockError;
    // Errors() is called only for a visible legend, so the other views don't pay for the
    // measuring.
    if (shown) legendLargest_->setText(QString::fromStdString(FixedText(Errors().Largest, 3) + " %"));
    legend_->setVisible(shown);
}

QString TDestinationViews::ToolTipAt(QPoint position) {
    const Picture& source = form_.ImageSource->Bitmap;
    // An empty text means no tool tip: before the first pass, without a usable source, or when the
    // two pictures can't be compared block by block.
    if (!settings_ || !Usable(source) || !SameSize(source, form_.ImageDestination->Bitmap)) return {};
    const BlockErrors& errors = Errors();
    const int block = errors.BlockAt(position.x(), position.y());
    if (block < 0) return {};
    // Blocks are numbered row by row: with 16 across, block 35 is column 3, row 2, and blocks of 8
    // x 8 put its corner at x 24, y 16.
    const int column = block % errors.Across;
    const int row = block / errors.Across;
    const int bx = column * errors.BlockX;
    const int by = row * errors.BlockY;
    const double ssim = BlockSsim(source, form_.ImageDestination->Bitmap, QRect(bx, by, errors.BlockX, errors.BlockY));
    // While a pass runs, the networks change on its threads: their code is not read then.
    const std::string code = form_.PassRunning() ? std::string("(během průchodu neznámý)")
                                                 : CodeLevelsText(EncodingNetwork, source, *settings_, bx, by);
    std::string text = "Blok " + std::to_string(column) + ", " + std::to_string(row);
    text += " (x " + std::to_string(bx) + ", y " + std::to_string(by) + ")";
    text += "\nChyba " + FixedText(errors.Percent[block], 3) + " %";
    text += "\nSSIM " + FixedText(ssim, 3);
    text += "\nKód " + code;
    return QString::fromStdString(text);
}

// Returns true when the painting is done here, and false to let TImage draw the rebuilt picture.
bool TDestinationViews::Paint(QPaintEvent* event) {
    const Picture& rebuilt = form_.ImageDestination->Bitmap;
    const Picture& source = form_.ImageSource->Bitmap;
    // Comparing comes before the chosen view, so Space shows the source in each of them.
    if (comparing_) {
        if (!Usable(source)) return false;
        const QImage image = ImageOf(source);
        const QRect area = event->rect() & image.rect();
        QPainter painter(form_.ImageDestination);
        // The source may be smaller than the control, and this clears what it does not cover.
        painter.fillRect(event->rect(), form_.ImageDestination->palette().window());
        if (!area.isEmpty()) painter.drawImage(area.topLeft(), image, area);
        return true;
    }
    if (current_ == DestinationView::Rebuilt || !Usable(rebuilt) || !Usable(source) || !SameSize(source, rebuilt))
        return false;
    const QRect area = event->rect() & QRect(0, 0, rebuilt.Width, rebuilt.Height);
    // Nothing of the picture is exposed, so there is nothing left for TImage to draw either.
    if (area.isEmpty()) return true;
    // Both functions get just the exposed area, so the image is drawn whole at the area's corner
    // instead of being cut from a full one.
    const QImage image = current_ == DestinationView::Difference ? DifferenceImage(source, rebuilt, area)
                                                                 : BlockErrorImage(Errors(), area);
    QPainter painter(form_.ImageDestination);
    painter.drawImage(area.topLeft(), image);
    return true;
}

bool TDestinationViews::Key(QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    const bool pressed = event->type() == QEvent::KeyPress;
    // Only over the pictures; elsewhere Space keeps its usual meaning (a focused button).
    if (pressed && !form_.ScrollBoxSource->underMouse() && !form_.ScrollBoxDestination->underMouse()) return false;
    // A release belongs here only if the press did, wherever the pointer is by now; otherwise a
    // focused button still gets it.
    if (!pressed && !comparing_) return false;
    // A held key repeats its events. The repeats are swallowed below but change nothing, so the
    // picture doesn't flicker.
    if (!key->isAutoRepeat() && comparing_ != pressed) {
        comparing_ = pressed;
        form_.ImageDestination->update();
    }
    return true;
}

bool TDestinationViews::eventFilter(QObject* watched, QEvent* event) {
    // This object is a child of the form and is destroyed after the form's own members, so events
    // can still pass through then. The stored pointer is compared without reading the form.
    if (watched == destination_) {
        if (event->type() == QEvent::Paint) return Paint(static_cast<QPaintEvent*>(event));
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString text = ToolTipAt(help->pos());
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, form_.ImageDestination);
            return true;
        }
    }
    // The application's filter also sees objects that are not widgets, so the type is tested
    // before the cast. The window test leaves Space alone in dialogs.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == formWidget_->window())
        return Key(event);
    return false;
}
