function blocks = block_file_blocks (names, values, version, varargin)
  % block_file_blocks (NAMES, VALUES, VERSION, ...): the blocks of a result file
  % holding VALUES (one row per sample, one column per name) as a struct array
  % with the fields "item" (item size word), "type" (112 header, 128 data),
  % "payload" (uint8 row) and "trailer" (the confirming length), in file order.
  % A test alters these before write_blocks writes them.
  %
  % Options (name, value):
  %   "header_split"  positions at which the header text is cut into further
  %                   header blocks (default: one header block)
  %   "block_values"  values per data block (default 2048)
  %   "stream"        the value stream to write instead of VALUES' rows
  %   "title"         the title after the version
  opts = struct ("header_split", [], "block_values", 2048, "stream", [], ...
                 "title", "Output Signals from C++ Simulation.");
  for i = 1:2:numel (varargin)
    opts.(varargin{i}) = varargin{i+1};
  end

  text = uint8 (block_header_text (names, version, opts.title));
  cuts = [0, opts.header_split(:)', numel(text)];
  blocks = struct ("item", {}, "type", {}, "payload", {}, "trailer", {});
  for i = 1:numel (cuts) - 1
    blocks(end+1) = make_block (4, 112, text(cuts(i)+1:cuts(i+1)));
  end

  stream = opts.stream;
  if (isempty (stream))
    stream = reshape (values', 1, []);
  end
  if (version == 9602)
    item = 8;
    bytes = typecast (double (stream), "uint8");
  else
    item = 4;
    bytes = typecast (single (stream), "uint8");
  end
  step = opts.block_values * item;
  for first = 1:step:numel (bytes)
    blocks(end+1) = make_block (item, 128, bytes(first:min(first+step-1, end)));
  end
end

function b = make_block (item, type, payload)
  b = struct ("item", item, "type", type, "payload", payload, "trailer", numel (payload));
end
