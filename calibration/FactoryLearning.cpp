// The factory learning procedures (zero, full weight, 2/5 range, linearity)
// and the temperature-compensation commands.
#include "app/Unit1.h"

void TForm1::btn12Click() {}
void TForm1::btn13Click() {}
void TForm1::btn22Click() {}
void TForm1::btn27Click() {}
void TForm1::btn16Click() {}
void TForm1::btn17Click() {}
void TForm1::btn25Click() {}
