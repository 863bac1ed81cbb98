#include "search/tt.h"

void allocate_trans_table() {}
void free_trans_table() {}
