#pragma once
// TKestroMainWindow: what the main window's commands reach of the main
// window. The main window (TORUKestroMainForm) makes the commands, so they
// know it through this base and never include it.

#include <QMainWindow>

class QLabel;
class TUnitManagerFrame;
class TValuationMainFrame;

class TKestroMainWindow : public QMainWindow {
 public:
  using QMainWindow::QMainWindow;

  // Shows the valuation screen (the tree above the valuation panel), made on first use.
  virtual void ShowValuationScreen() = 0;
  virtual TValuationMainFrame* ValuationMainFrame() const = 0;
  // "Valuation Files": the library frame on the data folder.
  virtual void ShowValuationLibrary() = 0;
  // "Settings && Preferences...": the dialog, then the valuation screen redrawn.
  virtual void ShowGeneralSettings() = 0;
  virtual TUnitManagerFrame* UnitManagerFrame() const = 0;

  QLabel* lbUpdateStatus = nullptr;  // the check for a newer version says its answer here
};
