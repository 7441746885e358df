local M = 0xFFFFFF

local function mix(depth, seed, mask, shift)
  local r = seed | 1
  local bit = 1
  while bit & mask ~= 0 do
    r = r ~ ((r << 7) & M & mask)
    r = r ~ (r >> 9)
    if r & bit ~= 0 then
      r = ~r & M & mask
    else
      r = r | bit
    end
    bit = (bit << shift) & M
  end
  if depth > 0 then
    r = r ~ mix(depth - 1, r & 65535, mask, (shift & 1) + 1)
    r = r ~ ((mix(depth - 1, (r >> 2) | (seed & 255), (mask >> 1) | 1, shift) << 1) & M)
  end
  return r & mask
end

local total = 0
for round = 1, 30 do
  total = total ~ mix(14, round * 4099, M, 1)
end
print("= " .. total)
