function pullwave_hs_file (path, text, sweeps, varargin)
  % pullwave_hs_file (PATH, TEXT, SWEEPS, ...): write an HSPICE post-format
  % file with the header TEXT (see pullwave_hs_header) and the data of SWEEPS,
  % a cell array holding for each sweep its parameter values followed by its
  % rows, flattened row after row.  Each sweep starts a data block of its own
  % and ends with an end mark, the last value of its last block.
  %
  % Options (name, value):
  %   "big_endian"    block words and values big-endian (false)
  %   "values_big_endian"  values big-endian (default: as the block words)
  %   "block_values"  values per data block (2048)
  %   "end_marks"     close each sweep with an end mark (true)
  %   "end_mark"      the end mark (1e30, stored as a 32-bit float)
  %   "header_split"  positions at which the header text is cut into blocks
  %   "blank_blocks"  header blocks of eight blanks put before the block
  %                   carrying the mark (0)
  %   "item"          words 0 and 2 of the data blocks (4)
  opts = struct ("big_endian", false, "values_big_endian", [], "block_values", 2048, ...
                 "end_marks", true, "end_mark", 1e30, "header_split", [], ...
                 "blank_blocks", 0, "item", 4);
  for i = 1:2:numel (varargin)
    opts.(varargin{i}) = varargin{i+1};
  end
  if (isempty (opts.values_big_endian))
    opts.values_big_endian = opts.big_endian;
  end

  text = uint8 (text);
  blocks = struct ("item", {}, "type", {}, "payload", {}, "trailer", {});
  if (opts.blank_blocks > 0)
    body = text(1:end-8);
    cuts = [0, opts.header_split(:)', numel(body)];
    for i = 1:numel (cuts) - 1
      blocks(end+1) = make_block (4, 112, body(cuts(i)+1:cuts(i+1)));
    end
    for i = 1:opts.blank_blocks
      blocks(end+1) = make_block (4, 112, uint8 (repmat (" ", 1, 8)));
    end
    blocks(end+1) = make_block (4, 112, text(end-7:end));
  else
    cuts = [0, opts.header_split(:)', numel(text)];
    for i = 1:numel (cuts) - 1
      blocks(end+1) = make_block (4, 112, text(cuts(i)+1:cuts(i+1)));
    end
  end

  for s = 1:numel (sweeps)
    values = single (sweeps{s}(:)');
    if (opts.end_marks)
      values(end+1) = single (opts.end_mark);
    end
    bytes = typecast (values, "uint8");
    if (opts.values_big_endian)
      bytes = reshape (flipud (reshape (bytes, 4, [])), 1, []);
    end
    step = 4 * opts.block_values;
    for first = 1:step:numel (bytes)
      blocks(end+1) = make_block (opts.item, 128, bytes(first:min(first+step-1, end)));
    end
  end
  write_blocks (path, blocks, opts.big_endian);
end

function b = make_block (item, type, payload)
  b = struct ("item", item, "type", type, "payload", payload, "trailer", numel (payload));
end
