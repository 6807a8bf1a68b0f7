// Standard output as a text-mode stream: every message and, without -o,
// the report.
#pragma once

class TextWriter;

// Its first buffer is static, so it can be built and written to when
// memory has run out.
TextWriter& std_out();
