// The views of the destination picture (rebuilt, difference, block error), the comparison
// with the source while Space is held, and the tooltip over a block. A view changes only
// what ImageDestination paints: its picture, the labels and every figure stay as they are.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "coder/passes.h"
#include "ui/view_pictures.h"

class QLabel;
class QPaintEvent;
class QWidget;
class TFormBase;
struct PassReport;

enum class DestinationView { Rebuilt, Difference, BlockError };

class TDestinationViews : public QObject {
    Q_OBJECT

public:
    explicit TDestinationViews(TFormBase& form);
    ~TDestinationViews() override;

    void SetView(DestinationView view);
    DestinationView View() const { return current_; }
    // Space held over either picture: the source is painted in the destination's place.
    bool Comparing() const { return comparing_; }

    // The tooltip over pixel `position` of the destination: the block's place, its error
    // and SSIM, and the level of every code value the picture was coded with (the coding
    // network's, or the linear baseline's or the search's where the coding choices say so).
    // Empty before the first pass and outside the blocks.
    QString ToolTipAt(QPoint position);

    // The block view's legend, for the status bar: shown only in the block view.
    QWidget* Legend() const { return legend_; }

signals:
    void ViewChanged(DestinationView view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PassDone(const PassReport& report);
    bool Paint(QPaintEvent* event);
    bool Key(QEvent* event);
    const BlockErrors& Errors();
    void ShowLegend();

    TFormBase& form_;
    // The form as a widget and its destination picture, for the event filter: it sees the
    // application's events also while the form is being destroyed, when the form is no
    // longer a TFormBase and its members must not be reached.
    QWidget* formWidget_ = nullptr;
    QWidget* destination_ = nullptr;
    DestinationView current_ = DestinationView::Rebuilt;
    bool comparing_ = false;
    std::optional<PassSettings> settings_;  // of the last pass
    std::optional<BlockErrors> errors_;     // of the picture shown, made when first needed
    // The last pass's code levels where they are not the coding network's (PassReport).
    std::shared_ptr<const std::vector<std::uint8_t>> codedLevels_;
    QWidget* legend_ = nullptr;
    QLabel* legendLargest_ = nullptr;
};
