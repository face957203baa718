// KQ3: service and factory tool for the OP box.
#include "app/QuitWhenIdle.h"
#include "app/Unit1.h"
#include "app/uInputPswd.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    TForm1 form1;
    // Created at start but never shown: each prompt builds its own dialog.
    TfrmInputPswd frmInputPswd;
    form1.setAccessCodeDialog(&frmInputPswd);
    kq3::quitWhenIdleIfAsked(&form1);
    form1.show();
    return application.exec();
}
