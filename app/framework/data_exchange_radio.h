#pragma once
// Data exchange of a group of radio buttons: the member is the index of the checked
// button among the group's ids (-1 when none is checked).

#include <initializer_list>

#include "data_exchange.h"

void DDX_Radio(CDataExchange* dx, std::initializer_list<int> ids, int& value);
