#pragma once
// What the owner objects of the main view's windows (control panel, read-outs, trace
// map, printing) need of the view: its model, its window, its run, the redraws, and
// each other. The view is the one implementation; the owners never see its class.

#include <string>

class CHistogram;
class CWnd;
class RunControl;
class ViewControlPanel;
class ViewReadouts;
class ViewTraceMap;

class MainViewParts {
  public:
    virtual ~MainViewParts() = default;

    // The document's model; null before the view has a document.
    virtual CHistogram* Model() const = 0;
    // The view's window (owner of its dialogs, its timers and its focus) and the frame
    // around it.
    virtual CWnd& Window() = 0;
    virtual CWnd* FrameWindow() const = 0;
    // The run control, once the view has a model; null before.
    virtual RunControl* Run() = 0;
    virtual int IsRunning() const = 0;
    // A run that Stop ended finishes its end now; false when it cannot run yet.
    virtual bool EndStoppedRun() = 0;
    // Every view of the document redrawn; the curves' frame only (the measurement ticks).
    virtual void RedrawAllViews() = 0;
    virtual void InvalidatePlotArea() = 0;
    // The document's File Comment command, and its path ("" when it has none).
    virtual void EditComment() = 0;
    virtual std::string DocumentPath() const = 0;

    virtual ViewControlPanel& ControlPanel() = 0;
    virtual ViewReadouts& Readouts() = 0;
    virtual ViewTraceMap& TraceMap() = 0;
};
