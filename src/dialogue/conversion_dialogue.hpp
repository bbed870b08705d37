// The conversion dialogue: the screen, the three arc entries, the result line and
// the closing entry, in one fixed order.
#pragma once

void ResetDialogueValues();
void RunConversionDialogue();
