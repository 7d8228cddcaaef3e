/*
 * Maps a read_failure to fixed text through two parallel switches over the same failures, one for
 * each build's way of reporting. The functions keep no state and return string literals, so a
 * result stays valid for the whole run and must not be freed. The conditions behind the codes are
 * tested in the frame reader; a limit changed there has to be changed by hand in both wordings
 * here.
 */
#include "failure_texts.h"

namespace vortan::waveform {

// The caller supplies the path as the format's one argument, so a new text needs exactly one "%s",
// and a literal percent sign must be doubled.
const char* library_text(read_failure what) {
    // With no default label, a compiler that checks enum switches can point out a failure added
    // without a text.
    switch (what) {
    case read_failure::cannot_open:
        return "Error using pullwave('%s'):\n  -> file can't be opened";
    // Chosen when the first word cannot be read in full, so a file of 1 to 3 bytes is reported as
    // empty too.
    case read_failure::empty:
        return "\nError using pullwave('%s'):\n  -> file appears to be empty!";
    case read_failure::read_error:
        return "Error using pullwave('%s'):\n  -> encountered a read error for file";
    // The first word is neither 4 nor 8 in either byte order.
    case read_failure::corrupted:
        return "Error using pullwave('%s'):\n  -> file is corrupted";
    case read_failure::version:
        return "Error using pullwave('%s'):\n  -> file is not Hspice version 9601 (or version 9602 "
               "for Vortan 64-bit data)";
    case read_failure::no_header:
        return "Error using pullwave('%s'):\n  -> did not find header in file";
    case read_failure::bad_type:
        return "Error using pullwave('%s'):\n  -> unrecognized data type segment";
    case read_failure::trailer:
        return "Error using pullwave('%s'):\n  ->  buf_length not equal to buf_length_confirm";
    // Reading stopped before both a complete header block and a data block were seen, as with a
    // file that ends after its header.
    case read_failure::unsuccessful:
        return "Error using pullwave('%s'):\n  ->  attempt to read file was unsuccessful";
    case read_failure::too_few_type_codes:
        return "Error using pullwave('%s'):\n  -> in 'extract_signal_names':  not enough 1 entries "
               "for file";
    // For 32-bit values, a data block of 8192 bytes gives 2048 values and fits; 8196 gives 2049
    // and is refused. Long header blocks do not end here, since they continue in further frames.
    case read_failure::bad_block_length:
        return "Error using pullwave('%s'):\n  -> block length does not fit a frame (negative, or "
               "more than 2048 values)";
    // Raised at the data block that follows a short one, because only then is the short one known
    // not to be the last.
    case read_failure::short_data_block:
        return "Error using pullwave('%s'):\n  -> data block of fewer than 2048 values is not the "
               "last in file";
    case read_failure::many_short_header_blocks:
        return "Error using pullwave('%s'):\n  -> too many short header blocks in file (more than "
               "64 of fewer than 1024 bytes)";
    case read_failure::bad_signal_count:
        return "Error using pullwave('%s'):\n  -> number of signals in header is not a positive "
               "count";
    case read_failure::too_many_samples:
        return "Error using pullwave('%s'):\n  -> file holds more samples than can be counted";
    case read_failure::name_too_long:
        return "Error using pullwave('%s'):\n  -> in 'extract_signal_names':  signal name longer "
               "than 255 characters";
    case read_failure::no_memory_header_frame:
        return "Error using pullwave('%s'):\n  ->  unable to allocate memory for header frame\n  "
               "---> Insufficient memory to load in file";
    case read_failure::no_memory_data_frame:
        return "Error using pullwave('%s'):\n  -> unable to allocate memory for data frame\n  ---> "
               "Insufficient memory to load in file";
    case read_failure::no_memory_data_buffer:
        return "Error using pullwave('%s'):\n  ->  unable to allocate memory for data frame "
               "buffer\n  ---> Insufficient memory to load in file";
    case read_failure::no_memory_name_node:
        return "Error using pullwave('%s'):\n  -> unable to allocate memory for signal list\n  "
               "---> Insufficient memory to load in file";
    case read_failure::no_memory_int_buffer:
        return "Error using pullwave('%s'):\n  -> in 'fread_int_values':  calloc call failed\n   "
               "->  not enough memory to read file";
    }
    // Reached only by a value outside the cases; it keeps the "%s" because callers format it like
    // the others.
    return "Error using pullwave('%s'):\n  -> unknown failure";
}

// These texts carry no path and are not formatted, so a "%s" added here would show up literally.
const char* extension_text(read_failure what) {
    switch (what) {
    // The one text without a closing newline: extension_host::fail raises it as a host error,
    // while the others are printed on the console.
    case read_failure::cannot_open:
        return "Error:  file can't be opened";
    case read_failure::empty:
        return "error in 'load_data_from_file':  file appears to be empty!\n";
    case read_failure::read_error:
        return "error in 'load_data_from_file':  file read error\n";
    case read_failure::corrupted:
        return "error in 'load_data_from_file':  file is corrupted\n";
    case read_failure::version:
        return "Error: output file must be Hspice version 9601\n"
               "       (or 9602 for Vortan 64-bit data)\n";
    case read_failure::no_header:
        return "Error: did not find header in Vortan output file\n";
    case read_failure::bad_type:
        return "Error:  unrecognized data type segment\n";
    case read_failure::trailer:
        return "error in read_in_data:  buf_length not equal to buf_length_confirm\n";
    case read_failure::unsuccessful:
        return "Error:  attempt to read file was unsuccessful\n";
    // The entries are "1" characters counted from header position 264; three signals with only two
    // such characters end here.
    case read_failure::too_few_type_codes:
        return "error:  not enough 1 entries!\n";
    case read_failure::bad_block_length:
        return "error in 'load_data_from_file':  block length does not fit a frame\n";
    case read_failure::short_data_block:
        return "error in 'load_data_from_file':  data block of fewer than 2048 values is not the "
               "last\n";
    case read_failure::many_short_header_blocks:
        return "error in 'load_data_from_file':  too many short header blocks\n";
    // The count comes from the header's first four characters: "  12" gives 12, while "   x" gives
    // 0 and is refused.
    case read_failure::bad_signal_count:
        return "error in 'load_data_from_file':  number of signals in header is not a positive "
               "count\n";
    case read_failure::too_many_samples:
        return "error in 'load_data_from_file':  file holds more samples than can be counted\n";
    case read_failure::name_too_long:
        return "error in 'extract_signal_names':  signal name longer than 255 characters\n";
    case read_failure::no_memory_header_frame:
        return "error in 'init_header_frame':  mxCalloc call failed\nout of memory!\n";
    case read_failure::no_memory_data_frame:
        return "error in 'init_data_frame':  mxCalloc call failed\nout of memory!\n";
    case read_failure::no_memory_data_buffer:
        return "error in 'create_data_frame_buf':  mxCalloc call failed\nout of memory!\n";
    case read_failure::no_memory_name_node:
        return "error in 'init_name_list':  mxCalloc call failed\nout of memory!\n";
    case read_failure::no_memory_int_buffer:
        return "error in 'fread_int_values':  mxCalloc call failed - \n  not enough memory!!\n";
    }
    return "error:  unknown failure\n";
}

} // namespace vortan::waveform
