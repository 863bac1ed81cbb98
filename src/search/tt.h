// The transposition tables.
#pragma once

// Sizes and creates both tables from hash_size and prints the sizing line.
void allocate_trans_table();
// Releases both tables.
void free_trans_table();
