#pragma once

// The looks a typed edit box can be given (TORUrzEdit::SetORUStyle).
enum TORUEditStyle { bsInput, bsOutput, bsNotUsed };
