#pragma once

// The letter an accented letter is built on ("e" for "\u00eb"), 0 for any
// other character. Fonts give an accented letter its base letter's advance,
// so a character drawn from another font can take the room the tag's font
// would have given it.
char32_t BaseLetter(char32_t letter);
