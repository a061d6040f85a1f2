/*
 * Adds the view menu, the history dock and the status bar's picture figures, and ties them to the
 * form's signals. The menu entries switch what the destination view shows. After each compression
 * pass the source and the rebuilt picture are measured, the figures go to the label, and a point
 * is added to the current run of the history. Newly built networks start another run.
 */
#include "ui/measures_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "ui/base.h"
#include "ui/controls.h"
#include "ui/destination_views.h"
#include "ui/history_dock.h"
#include "ui/main_window.h"
#include "ui/picture_measures.h"

namespace {

// Makes one checkable entry of the group. An action group is exclusive by default, so choosing one
// view unchecks the others.
QAction* ViewAction(QMenu* menu, QActionGroup* group, const char* name, const QString& text, const char* key) {
    auto* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    action->setCheckable(true);
    group->addAction(action);
    return action;
}

}  // namespace

void InstallMeasures(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    auto* views = new TDestinationViews(form);
    auto* history = new THistoryDock(&frame);
    frame.addDockWidget(Qt::RightDockWidgetArea, history);
    history->hide();

    QMenu* menu = frame.AddMenu(QStringLiteral("&Zobrazit"), QStringLiteral("MenuZobrazit"));
    auto* group = new QActionGroup(menu);
    QAction* rebuilt = ViewAction(menu, group, "ActionViewRebuilt", QStringLiteral("Rekonstruovaný obraz"), "1");
    QAction* difference = ViewAction(menu, group, "ActionViewDifference", QStringLiteral("Rozdíl od zdroje"), "2");
    QAction* blocks = ViewAction(menu, group, "ActionViewBlockError", QStringLiteral("Chyba bloků"), "3");
    // Marks the entry without calling SetView: setChecked emits toggled, while the connections
    // below listen to triggered.
    rebuilt->setChecked(true);
    QObject::connect(rebuilt, &QAction::triggered, views, [views] { views->SetView(DestinationView::Rebuilt); });
    QObject::connect(difference, &QAction::triggered, views,
                     [views] { views->SetView(DestinationView::Difference); });
    QObject::connect(blocks, &QAction::triggered, views, [views] { views->SetView(DestinationView::BlockError); });
    menu->addSeparator();
    // The dock's own action stays in step with the dock, also when the dock is closed by its button.
    QAction* historyAction = history->toggleViewAction();
    historyAction->setObjectName(QStringLiteral("ActionHistory"));
    menu->addAction(historyAction);

    auto* figures = new QLabel(&frame);
    figures->setObjectName(QStringLiteral("LabelMeasures"));
    frame.statusBar()->addPermanentWidget(views->Legend());
    frame.statusBar()->addPermanentWidget(figures);

    // The networks the window was made with start the first run.
    history->StartRun(EncodingNetwork.ShapeText);
    QObject::connect(&form, &TFormBase::NetworksBuilt, history,
                     [history] { history->StartRun(EncodingNetwork.ShapeText); });
    // The form emits this after the rebuilt picture is in place, so both bitmaps belong to the
    // pass reported.
    QObject::connect(&form, &TFormBase::CompressionPassDone, figures, [&form, figures, history](const PassReport& r) {
        const std::optional<PictureMeasures> measures =
            MeasurePictures(form.ImageSource->Bitmap, form.ImageDestination->Bitmap, r.EstimateBytes);
        // Without measures the label is cleared, so the figures of an earlier picture do not stay.
        figures->setText(measures ? QString::fromStdString(MeasuresText(*measures)) : QString());
        // A pass that coded no values adds no point, just as the form then leaves its error label
        // alone.
        if (!measures || r.Result.ValueCount == 0) return;
        history->Add(HistoryPoint{r.PatternCount, r.Result.ErrorPercent(), measures->Psnr, measures->Ssim,
                                  measures->BitsPerPixel});
    });
}
