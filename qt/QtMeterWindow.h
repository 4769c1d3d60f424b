#pragma once
// A meter's window on the desktop: the reading with its units, the phase of the harmonic
// meter and the set-up pages, all bound to TZvMeterF, which decides what shows and how tall
// the window is. The host builds and deletes it with the meter.

#include <QWidget>

#include <utility>
#include <vector>

class QLineEdit;
class QtBinder;
class TZvMeterF;

namespace platform {
struct Edit;
}

class QtMeterWindow : public QWidget {
    Q_OBJECT
public:
    explicit QtMeterWindow(TZvMeterF& meter, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildReading();
    QWidget* BuildPhase();
    QWidget* BuildSetup();
    QWidget* BuildTypePage();
    QWidget* BuildAdvancedPage();
    QWidget* BuildHarmonicPage();
    QWidget* BuildExcitationPage();
    // spoken: the name the label above it reads, or null for an edit with a hint of its own.
    QLineEdit* NumberEdit(platform::Edit& edit, const char* name, const char* spoken);
    // The set-up adds to the client height; once the frame is known the height is re-derived.
    void RefitToFrame();

    TZvMeterF& m;
    QtBinder* binder;
    QWidget* tWindowLabel = nullptr;
    std::vector<std::pair<QObject*, platform::Edit*>> numberEdits;
    int fittedFrameHeight = 0;
};
