/*
 * Adds the view menu, the history dock and the status bar figures to the main window and connects
 * them to the compression passes. Each CompressionPassDone gets a growing number; its error goes
 * into the history at once, and the pictures go to the worker under that number. The worker
 * answers later with Measured or Skipped, and the number leads back to the history point that
 * waits for the answer. The handlers share this bookkeeping through one Passes object.
 */
#include "ui/install_measures.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <cstdint>
#include <map>
#include <memory>

#include "ui/controls.h"
#include "ui/destination_views.h"
#include "ui/form_base.h"
#include "ui/history_dock.h"
#include "ui/main_window.h"
#include "ui/picture_measures.h"
#include "ui/workers/measures_worker.h"

namespace {

// Makes one checkable view choice. A QActionGroup is exclusive by default, so checking one action
// unchecks the others. The object name and the key must be Latin-1 text; the visible text comes as
// a QString.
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
    // setChecked does not emit triggered, so this only marks the menu entry and does not call
    // SetView.
    rebuilt->setChecked(true);
    QObject::connect(rebuilt, &QAction::triggered, views, [views] { views->SetView(DestinationView::Rebuilt); });
    QObject::connect(difference, &QAction::triggered, views, [views] { views->SetView(DestinationView::Difference); });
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
    // Each pass is measured on the worker; its history point shows the error at once and
    // the measures when they come. The status bar shows the figures of the latest pass
    // measured, and is emptied at once by a pass without a picture.
    struct Passes {
        // Number of the latest pass; the first one gets 1.
        std::uint64_t Last = 0;
        // Number of the latest pass without a usable picture. Numbers start at 1, so 0 means that
        // the figures have not been emptied yet.
        std::uint64_t EmptiedAt = 0;
        // History places of the passes still waiting for their measures; an entry goes when its
        // answer comes.
        std::map<std::uint64_t, HistoryPlace> Points;
    };
    // Held by the handlers below, so it lives on after this function returns and as long as their
    // connections do.
    auto passes = std::make_shared<Passes>();
    auto* worker = new TMeasuresWorker(&frame);
    QObject::connect(&form, &TFormBase::CompressionPassDone, worker,
                     [&form, figures, history, worker, passes](const PassReport& r) {
                         const std::uint64_t pass = ++passes->Last;
                         const Picture& source = form.ImageSource->Bitmap;
                         const Picture& rebuilt = form.ImageDestination->Bitmap;
                         // Equal sizes also rule out an empty rebuilt picture, so only the source
                         // is tested against 1. A pass stopped here adds no history point.
                         if (source.Width < 1 || source.Height < 1 || source.Width != rebuilt.Width ||
                             source.Height != rebuilt.Height) {
                             passes->EmptiedAt = pass;
                             figures->clear();
                             return;
                         }
                         // A pass without values has no error to plot and gets no point, but it is
                         // still measured for the status bar. The point is entered before Measure
                         // is called, so the answer finds it.
                         if (r.Result.ValueCount > 0)
                             passes->Points[pass] = history->Add(HistoryPoint{r.PatternCount, r.Result.ErrorPercent()});
                         worker->Measure(pass, source, rebuilt, r.EstimateBytes);
                     });
    QObject::connect(worker, &TMeasuresWorker::Measured, figures,
                     [figures, history, passes](std::uint64_t pass, const std::optional<PictureMeasures>& measures) {
                         // Keeps a late answer from filling an emptied label: if pass 4 is still
                         // being measured when pass 5 empties the label, 4 > 5 fails and the label
                         // stays empty. The history point of pass 4 still gets its measures below.
                         if (pass > passes->EmptiedAt)
                             figures->setText(measures ? QString::fromStdString(MeasuresText(*measures)) : QString());
                         const auto point = passes->Points.find(pass);
                         if (point == passes->Points.end()) return;
                         if (measures)
                             history->SetMeasures(point->second, measures->Psnr, measures->Ssim,
                                                  measures->BitsPerPixel);
                         // Without measures the point keeps its NaN values; either way it waits no
                         // longer.
                         passes->Points.erase(point);
                     });
    // A skipped pass keeps its error in the history, with its measures left NaN; only the waiting
    // entry goes.
    QObject::connect(worker, &TMeasuresWorker::Skipped, history,
                     [passes](std::uint64_t pass) { passes->Points.erase(pass); });
}
