#pragma once
// What the painter uses of the linear encoders, the GS1 table and the check digits.

#include "document/barcode_types.h"
#include "barcode/linear/check_digits.h"
#include "barcode/linear/gs1.h"
#include "barcode/linear/linear_data.h"
#include "barcode/linear/linear_encoders.h"
