// Ids of the test program's own resources, beside the engine's.
#pragma once

#define IDB_TEST_DEEP 900       // 24 bits, no colour table
#define IDB_TEST_LONG_TABLE 901 // 8 bits, a table that claims 300 entries
