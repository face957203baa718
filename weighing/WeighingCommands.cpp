// The everyday weighing commands: report rate, measurement, zero, tare,
// preset tare, weighing unit, and the buttons of the two weight panels.
#include "app/Unit1.h"

void TForm1::btn6Click() {}
void TForm1::btn7Click() {}
void TForm1::btn8Click() {}
void TForm1::btn9Click() {}
void TForm1::btn10Click() {}
void TForm1::btn4Click() {}
void TForm1::btn30Click() {}
void TForm1::btndeTareClick() {}
void TForm1::btnClearClick() {}
void TForm1::btn31Click() {}
