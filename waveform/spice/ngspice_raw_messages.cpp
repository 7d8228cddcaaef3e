/*
 * Turns the status of a failed load into one message in the caller's buffer. The code in st.what
 * picks the format, and st.field, st.text or num_sigs fill in the details that format asks for.
 * Each text opens with the path as given and puts the reason on a second line. Nothing is
 * returned, so the buffer is the only result.
 */
#include "ngspice_raw_messages.hpp"

#include "library_conventions.h"

namespace ngspice_raw {

// A status that matches no case leaves the buffer as it was, so a caller that reads it without
// checking the status first must have set it beforehand.
void write_load_failure(const status& st, const char* path, int num_sigs, char* error) {
    using vortan::waveform::write_message;
    // Passing a null pointer for %s is undefined, so a missing path is printed as an empty one.
    const char* p = path != nullptr ? path : "";
    // Points into st.text and is valid only while st lives, which covers the whole call.
    const char* text = st.text.c_str();
    switch (st.what) {
    // Success writes nothing, not even an empty string.
    case failure::none:
        break;
    case failure::not_raw:
        write_message(error, "Error using pullwave('%s'):\n  -> file is not in Ngspice raw format",
                      p);
        break;
    case failure::num_signals_undefined:
        write_message(error, "Error using pullwave('%s'):\n  -> num_signals is undefined", p);
        break;
    case failure::num_samples_undefined:
        write_message(error, "Error using pullwave('%s'):\n  -> num_samples is undefined", p);
        break;
    // Here st.field carries the rejected count itself, not a position in the file.
    case failure::count_out_of_range:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> variable or point count %d in file is out of "
            "range",
            p, st.field);
        break;
    case failure::complex_not_ac:
        write_message(
            error, "Error using pullwave('%s'):\n  -> complex data encountered but not AC analysis",
            p);
        break;
    case failure::misnumbered:
        write_message(error,
                      "Error using pullwave('%s'):\n  -> variable list in file is not numbered "
                      "correctly",
                      p);
        break;
    // Here st.field is the number of the variable whose entry is incomplete.
    case failure::missing_field:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> variable %d in file is listed without a name "
            "or a type",
            p, st.field);
        break;
    // The one case that uses num_sigs: with a count of 5 the text says the list ends before its 5
    // variables are listed.
    case failure::list_incomplete:
        write_message(error,
                      "Error using pullwave('%s'):\n  -> variable list in file ends before its %d "
                      "variables are listed",
                      p, num_sigs);
        break;
    // For this case and the next three, st.text holds the name found in the file, which is quoted
    // back to the user.
    case failure::voltage_label:
        write_message(
            error, "Error using pullwave('%s'):\n  -> voltage signal '%s' is not labeled correctly",
            p, text);
        break;
    case failure::current_label:
        write_message(
            error, "Error using pullwave('%s'):\n  -> current signal '%s' is not labeled correctly",
            p, text);
        break;
    case failure::frequency_name:
        write_message(error,
                      "Error using pullwave('%s'):\n  -> frequency independent variable must be "
                      "'FREQUENCY' instead of '%s'",
                      p, text);
        break;
    case failure::time_name:
        write_message(error,
                      "Error using pullwave('%s'):\n  -> time independent variable must be 'TIME' "
                      "instead of '%s'",
                      p, text);
        break;
    case failure::text_values:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> file holds its values as text ('Values:'); "
            "only binary raw files can be read",
            p);
        break;
    case failure::no_values:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> plot in file ends without its values ('Binary:' "
            "line missing)",
            p);
        break;
    // st.field tells how far reading got; the AC case below prints the same number with a note on
    // the analysis.
    case failure::eof_at_field:
        write_message(error, "Error using pullwave('%s'):\n  -> unexpected EOF at field %d", p,
                      st.field);
        break;
    case failure::eof_at_field_ac:
        write_message(error,
                      "Error using pullwave('%s'):\n  -> unexpected EOF at field %d (AC analysis)",
                      p, st.field);
        break;
    // Running out of memory for the names and for the values are kept apart here, while report()
    // in ngspice_record.cpp gives both the same text.
    case failure::no_memory_names:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> unable to allocate memory for signal list\n  "
            "---> Insufficient memory to load in file",
            p);
        break;
    case failure::no_memory_values:
        write_message(
            error,
            "Error using pullwave('%s'):\n  -> calloc call failed for data frame creation "
            "(out of memory)",
            p);
        break;
    }
}

} // namespace ngspice_raw
