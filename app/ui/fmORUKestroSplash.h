#pragma once
// TSplashForm: the splash window shown while the program starts, and the
// About box. It holds the program's version text.

#include <QDialog>

class QLabel;

class TSplashForm : public QDialog {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* AOwner = nullptr, bool AIsAboutBox = false);

  static QString VersionNo() { return QStringLiteral("1.982"); }
  // A new modal About box; it closes on a click on the picture or the credits.
  static void ShowAsAboutBox(QWidget* AOwner = nullptr);

  bool IsAboutBox() const { return fIsAboutBox; }
  QLabel* VersionLabel() const { return lbVersion; }
  QLabel* Picture() const { return imgSplash; }
  QLabel* Credits() const { return lbCredits; }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  bool fIsAboutBox = false;
  QLabel* imgSplash = nullptr;
  QLabel* lbVersion = nullptr;
  QLabel* lbCredits = nullptr;
};
