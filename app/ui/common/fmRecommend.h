#pragma once
// TRecommendForm: the "Recommend to a friend" window around the invitation frame.

#include <QDialog>
#include <string>

class TEmailAFriendFrame;

class TRecommendForm : public QDialog {
  Q_OBJECT
 public:
  explicit TRecommendForm(QWidget* AParent = nullptr);
  // Shows the window modally; the sender boxes start with the user's name and address.
  static void DisplayRecommendForm(const std::string& AHomeDirectory, QWidget* AParent = nullptr);

  TEmailAFriendFrame* EmailAFriendFrame = nullptr;
};
