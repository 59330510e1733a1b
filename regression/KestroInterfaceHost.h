#pragma once
// The main window that the interface cases drive. Run from the program's
// developer menu it is the program's own window, over KestroDM(); the console
// runner has none, so the first interface case makes a main data module and
// a main window that stay until ReleaseInterfaceHost. A QApplication must
// exist before either.

class TORUKestroMainForm;

// The program's main window for the cases of a run; null: none given.
void SetInterfaceMainForm(TORUKestroMainForm* AForm);
TORUKestroMainForm& InterfaceMainForm();
// Frees the window and data module made for the run, if any.
void ReleaseInterfaceHost();

// Lets pending window messages run.
void LetMessagesRun();
