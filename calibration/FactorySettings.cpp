// Factory settings: capacity, precision class, wind-resistance level, country
// code, factory mode, software unlock, lead seals, clearing all parameters and
// the anti-drop repair.
#include "app/Unit1.h"

void TForm1::btn14Click() {}
void TForm1::btn15Click() {}
void TForm1::btnSetWindLevelClick() {}
void TForm1::btnGetOpBoxCountryCodeClick() {}
void TForm1::btnSetOpBoxCountryCodeClick() {}
void TForm1::btn18Click() {}
void TForm1::btn19Click() {}
void TForm1::BitBtn2Click() {}
void TForm1::BitBtn1Click() {}
void TForm1::btn20Click() {}
void TForm1::btn21Click() {}
void TForm1::btn23Click() {}
void TForm1::BitBtn4Click() {}
